import { lazy, Suspense, useRef, useState } from "react";
import { fileBase64 } from "../data/files";
import { errorText } from "../store/nav";
import { sizeText } from "../model/preview";
import { createNotice, syncNotices, updateNotice } from "./api";
import {
  addFilesError,
  bodyError,
  bodyPlacement,
  imageMark,
  INLINE_TYPES,
  newAttachment,
  noticeRequest,
  readPaste,
  removeImage,
  BODY_LIMIT,
  TITLE_LIMIT,
  type Notice,
  type NoticeFile,
} from "./model";
import { insertTableText } from "../model/tablePaste";
import { NoticeBody, readNoticeImage } from "./NoticeBody";
import { RICH, T } from "./texts";
import { Dialog } from "../ui/Dialog";
import { ConfirmFooter } from "../ui/Button";
import type { RichHandle } from "./RichEditor";

// The rich editor and its library load only when the rich mode is first shown.
const RichEditor = lazy(() => import("./RichEditor"));

type Mode = "rich" | "source" | "preview";

export function NoticeEditor({ notice, onClose }: { notice: Notice | null; onClose: (created: boolean) => void }) {
  const [title, setTitle] = useState(notice?.title ?? "");
  const [body, setBody] = useState(notice?.body ?? "");
  const [pinned, setPinned] = useState(notice?.pinned ?? false);
  const [files, setFiles] = useState<NoticeFile[]>(notice?.files ?? []);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [mode, setMode] = useState<Mode>("rich");
  const [richKey, setRichKey] = useState(0);
  const source = useRef<HTMLTextAreaElement>(null);
  const rich = useRef<RichHandle | null>(null);
  // the rich editor reads images long after it was made: it reads the list as it is then
  const shownFiles = useRef(files);
  shownFiles.current = files;

  const addFiles = (chosen: File[], inline: boolean) => {
    if (busy || chosen.length === 0) return;
    const why = addFilesError(files, chosen, inline);
    if (why) {
      setError(why);
      return;
    }
    setError(null);
    const added = chosen.map(newAttachment);
    shownFiles.current = [...files, ...added];
    setFiles(shownFiles.current);
    if (inline) insertImages(added.map((a) => a.id));
  };

  // at the cursor: the rich editor's, or the source's in place of its selection with the
  // cursor behind them; while the editor is still loading, after the body
  const insertImages = (ids: string[]) => {
    const marks = ids.map(imageMark).join("\n");
    const ta = source.current;
    if (mode === "rich" && rich.current) {
      rich.current.insertImages(ids);
    } else if (mode === "source" && ta) {
      const next = body.slice(0, ta.selectionStart) + marks + body.slice(ta.selectionEnd);
      const at = ta.selectionStart + marks.length;
      setBody(next);
      requestAnimationFrame(() => ta.setSelectionRange(at, at));
    } else {
      setBody((b) => (b.trim() ? b.replace(/\s*$/, "\n\n") : "") + marks);
      setRichKey((k) => k + 1);
    }
  };

  // a table goes in place of the selection; image files become inline images
  const pasteIntoSource = (e: React.ClipboardEvent<HTMLTextAreaElement>) => {
    const ta = e.currentTarget;
    try {
      const got = readPaste(e.clipboardData);
      if (!got) return;
      e.preventDefault();
      if ("images" in got) {
        addFiles(got.images, true);
        return;
      }
      const next = insertTableText(body, { start: ta.selectionStart, end: ta.selectionEnd }, got.table, BODY_LIMIT);
      setBody(next.value);
      setError(null);
      requestAnimationFrame(() => ta.setSelectionRange(next.caret, next.caret));
    } catch (err) {
      e.preventDefault();
      setError(errorText(err));
    }
  };

  // every mark of the image goes, and the rich editor opens on what is left: a shown editor
  // takes the new body at once, so keys pressed right after the click act on it
  const takeOut = (f: NoticeFile) => {
    const next = removeImage(body, f.id);
    setBody(next);
    if (mode === "rich" && rich.current) rich.current.replaceBody(next);
    else setRichKey((k) => k + 1);
    setMode("rich");
  };

  const removeFile = (f: NoticeFile) => {
    setFiles((list) => list.filter((x) => x.id !== f.id));
    takeOut(f);
  };

  const readImage = async (id: string) => {
    const f = shownFiles.current.find((x) => x.id === id && INLINE_TYPES.includes(x.content_type ?? ""));
    if (!f) throw new Error(RICH.noImage);
    return { bytes: await readNoticeImage(f, notice), type: f.content_type ?? "image/png" };
  };

  const save = async () => {
    const why = bodyError(body);
    if (why) {
      setError(why);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const req = await noticeRequest(title, body, pinned, files, fileBase64);
      if (notice) await updateNotice(notice, req);
      else await createNotice(req);
      syncNotices();
      onClose(!notice);
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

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
            key={richKey}
            body={body}
            readOnly={busy}
            onChange={setBody}
            onError={setError}
            onImages={(images) => addFiles(images, true)}
            readImage={readImage}
            handle={rich}
          />
        </Suspense>
      )}
      {mode === "source" && (
        <textarea
          ref={source}
          aria-label={T.sourceLabel}
          rows={10}
          placeholder={T.sourcePlaceholder}
          value={body}
          disabled={busy}
          onChange={(e) => setBody(e.currentTarget.value)}
          onPaste={pasteIntoSource}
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
              addFiles(Array.from(e.currentTarget.files ?? []), false);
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
              addFiles(Array.from(e.currentTarget.files ?? []), true);
              e.currentTarget.value = "";
            }}
          />
        </label>
      </div>
      <p>
        {T.filesSummary(files.length)} · {sizeText(total)} / 20 MB
      </p>
      <ul className="qm-list">
        {files.map((f) => (
          <li key={f.id} data-testid="notice-file">
            {f.filename} · {sizeText(f.size)}
            {bodyPlacement(body, f) === "in" && (
              <button type="button" disabled={busy} onClick={() => takeOut(f)}>
                {T.takeOutOfBody}
              </button>
            )}
            {bodyPlacement(body, f) === "out" && mode !== "preview" && (
              <button type="button" disabled={busy} onClick={() => insertImages([f.id])}>
                {T.putInBody}
              </button>
            )}
            <button
              type="button"
              title={T.removeTitle}
              aria-label={T.removeLabel(f.filename)}
              disabled={busy}
              onClick={() => removeFile(f)}
            >
              x
            </button>
          </li>
        ))}
      </ul>
      <label>
        <input type="checkbox" checked={pinned} disabled={busy} onChange={(e) => setPinned(e.currentTarget.checked)} />
        {T.pin}
      </label>
      {error && <p role="alert">{error}</p>}
      <ConfirmFooter
        action={busy ? T.saving : notice ? T.submitEdit : T.submitNew}
        onConfirm={() => void save()}
        onCancel={() => onClose(false)}
        busy={busy}
        ready={!blank}
      />
    </Dialog>
  );
}
