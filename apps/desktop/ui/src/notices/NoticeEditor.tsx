// The dialog a notice is written in: title, body in one of three modes, files and pin; what
// it holds lives in useNoticeDraft.ts.
import { lazy, Suspense } from "react";
import { sizeText } from "../model/preview";
import { bodyPlacement, INLINE_TYPES, TITLE_LIMIT, type Notice } from "./model";
import { NoticeBody } from "./NoticeBody";
import { T } from "./texts";
import { Dialog } from "../ui/Dialog";
import { ConfirmFooter } from "../ui/Button";
import { useNoticeDraft, type NoticeDraft } from "./useNoticeDraft";

// The rich editor and its library load only when the rich mode is first shown.
const RichEditor = lazy(() => import("./RichEditor"));

export function NoticeEditor({ notice, onClose }: { notice: Notice | null; onClose: (created: boolean) => void }) {
  const draft = useNoticeDraft(notice, onClose);
  const { title, setTitle, body, setBody, pinned, setPinned, files, busy, error, setError, mode, setMode } = draft;
  const total = files.reduce((n, f) => n + f.size, 0);
  const blank = !title.trim() || !body.trim();
  return (
    <Dialog form wide title={notice ? T.editorEdit : T.editorNew} onClose={() => onClose(false)}>
      <p className="qm-hint">{T.hint}</p>
      <label>
        {T.fieldTitle}
        <input
          autoFocus
          required
          maxLength={TITLE_LIMIT}
          value={title}
          disabled={busy}
          onChange={(e) => setTitle(e.currentTarget.value)}
        />
      </label>
      <div className="qw-tabs" role="tablist">
        {(
          [
            ["rich", T.modeRich],
            ["source", T.modeSource],
            ["preview", T.modePreview],
          ] as const
        ).map(([m, label]) => (
          <button key={m} type="button" role="tab" aria-selected={mode === m} onClick={() => setMode(m)}>
            {label}
          </button>
        ))}
      </div>
      {mode === "rich" && (
        <Suspense fallback={<p>{T.loadingEditor}</p>}>
          <RichEditor
            key={draft.richKey}
            body={body}
            readOnly={busy}
            onChange={setBody}
            onError={setError}
            onImages={(images) => draft.addFiles(images, true)}
            readImage={draft.readImage}
            handle={draft.rich}
          />
        </Suspense>
      )}
      {mode === "source" && (
        <textarea
          ref={draft.source}
          aria-label={T.sourceLabel}
          rows={10}
          placeholder={T.sourcePlaceholder}
          value={body}
          disabled={busy}
          onChange={(e) => setBody(e.currentTarget.value)}
          onPaste={draft.pasteIntoSource}
        />
      )}
      {mode === "preview" && <NoticeBody body={body} files={files} notice={notice} />}
      <div className="qm-toolbar">
        <label className="qm-file-button">
          {T.attach}
          <input
            type="file"
            multiple
            aria-label={T.pickFiles}
            disabled={busy}
            onChange={(e) => {
              draft.addFiles(Array.from(e.currentTarget.files ?? []), false);
              e.currentTarget.value = "";
            }}
          />
        </label>
        <label className="qm-file-button">
          {T.insertImage}
          <input
            type="file"
            multiple
            accept={INLINE_TYPES.join(",")}
            aria-label={T.pickImages}
            disabled={busy || mode === "preview"}
            onChange={(e) => {
              draft.addFiles(Array.from(e.currentTarget.files ?? []), true);
              e.currentTarget.value = "";
            }}
          />
        </label>
      </div>
      <p>
        {T.filesSummary(files.length)} · {sizeText(total)} / 20 MB
      </p>
      <NoticeFiles draft={draft} />
      <label>
        <input type="checkbox" checked={pinned} disabled={busy} onChange={(e) => setPinned(e.currentTarget.checked)} />
        {T.pin}
      </label>
      {error && <p role="alert">{error}</p>}
      <ConfirmFooter
        action={busy ? T.saving : notice ? T.submitEdit : T.submitNew}
        onConfirm={() => void draft.save()}
        onCancel={() => onClose(false)}
        busy={busy}
        ready={!blank}
      />
    </Dialog>
  );
}

/** The notice's files, each with its size and, for an image, whether it is in the body. */
function NoticeFiles({ draft }: { draft: NoticeDraft }) {
  const { files, body, busy, mode } = draft;
  return (
    <ul className="qm-list">
      {files.map((f) => (
        <li key={f.id} data-testid="notice-file">
          {f.filename} · {sizeText(f.size)}
          {bodyPlacement(body, f) === "in" && (
            <button type="button" disabled={busy} onClick={() => draft.takeOut(f)}>
              {T.takeOutOfBody}
            </button>
          )}
          {bodyPlacement(body, f) === "out" && mode !== "preview" && (
            <button type="button" disabled={busy} onClick={() => draft.insertImages([f.id])}>
              {T.putInBody}
            </button>
          )}
          <button
            type="button"
            title={T.removeTitle}
            aria-label={T.removeLabel(f.filename)}
            disabled={busy}
            onClick={() => draft.removeFile(f)}
          >
            x
          </button>
        </li>
      ))}
    </ul>
  );
}
