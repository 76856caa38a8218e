import { useState } from "react";
import { commands } from "../contract/commands";
import { deleteLibraryDoc, editLibraryDoc, useLibraryDoc } from "../data/library";
import { attachmentLoader, DocumentModal } from "../preview";
import { has } from "../model/permissions";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { errorText } from "../store/nav";
import { changedFields, originalKept, previewable, type Doc, type DocEdit } from "./docs";
import { TITLE_LIMIT } from "./files";
import { sizeText } from "../model/preview";
import { CategoryOptions } from "./CategoryOptions";
import { categoryLabel, T } from "./texts";
import { Dialog } from "../ui/Dialog";
import { ConfirmFooter } from "../ui/Button";

export const BODY_LIMIT = 300_000;

const stamp = (iso: string) => {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? iso : d.toLocaleString("ko-KR");
};

/** Saves the document's original file through the shell; without a kept original it cannot. */
export function DownloadOriginal({ doc }: { doc: Doc }) {
  const [error, setError] = useState<string | null>(null);
  return (
    <>
      <button
        type="button"
        disabled={!originalKept(doc)}
        onClick={() => {
          setError(null);
          const { id, filename, size } = doc;
          commands
            .download_attachment({
              attachment: { id, filename: filename ?? "", size, content_type: doc.content_type ?? "" },
              library: true,
            })
            .catch((e: unknown) => setError(errorText(e)));
        }}
      >
        {T.downloadOriginal}
      </button>
      {error && <span role="alert">{error}</span>}
    </>
  );
}

/** A document's original in the file preview, with the way to its detail and the download. */
export function LibraryPreview({
  doc,
  onClose,
  onDetail,
}: {
  doc: Doc & { filename: string };
  onClose: () => void;
  onDetail?: () => void;
}) {
  const [load] = useState(() => attachmentLoader(doc.id, true));
  return (
    <DocumentModal
      filename={doc.filename}
      load={load}
      onClose={onClose}
      actions={
        <>
          {onDetail && (
            <button type="button" onClick={onDetail}>
              {T.detail}
            </button>
          )}
          <DownloadOriginal doc={doc} />
        </>
      }
    />
  );
}

function DocForm({ doc, onSaved, onCancel }: { doc: Doc; onSaved: (d: Doc) => void; onCancel: () => void }) {
  const [form, setForm] = useState<DocEdit>({
    title: doc.title,
    category: doc.category,
    content: doc.content ?? "",
  });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const save = () => {
    const body = changedFields(doc, form);
    if (Object.keys(body).length === 0) {
      onCancel();
      return;
    }
    setBusy(true);
    setError(null);
    editLibraryDoc(doc.id, body)
      .then(onSaved)
      .catch((e: unknown) => {
        setError(T.saveFailed + errorText(e));
        setBusy(false);
      });
  };
  return (
    <form
      aria-label={T.edit}
      onSubmit={(e) => {
        e.preventDefault();
        save();
      }}
    >
      <h3>{T.edit}</h3>
      <label>
        {T.fieldTitle}
        <input
          value={form.title}
          maxLength={TITLE_LIMIT}
          onChange={(e) => setForm({ ...form, title: e.currentTarget.value })}
        />
      </label>
      <label>
        {T.fieldCategory}
        <select value={form.category} onChange={(e) => setForm({ ...form, category: e.currentTarget.value })}>
          <CategoryOptions />
        </select>
      </label>
      <label>
        {T.fieldBody}
        <textarea
          rows={10}
          maxLength={BODY_LIMIT}
          value={form.content}
          onChange={(e) => setForm({ ...form, content: e.currentTarget.value })}
        />
      </label>
      <p className="qm-hint">{T.bodyKeepsOriginal}</p>
      {error && <p role="alert">{error}</p>}
      <ConfirmFooter action={T.save} onCancel={onCancel} busy={busy} ready={form.title.trim() !== ""} />
    </form>
  );
}

/** One library document: its file, its extracted text, and for managers editing and deleting. */
export function LibraryDetail({ id, onClose }: { id: string; onClose: (changed: boolean) => void }) {
  const manager = useStore(workspace, (s) => has(myPermissions(s), "MANAGE_KNOWLEDGE"));
  const { data: doc, error: readError } = useLibraryDoc(id);
  const [error, setError] = useState<string | null>(null);
  const [editing, setEditing] = useState(false);
  const [changed, setChanged] = useState(false);
  const [previewing, setPreviewing] = useState(false);

  const close = () => onClose(changed);
  const remove = () => {
    if (!doc || !window.confirm(T.confirmDelete)) return;
    deleteLibraryDoc(doc.id)
      .then(() => onClose(true))
      .catch((e: unknown) => setError(T.deleteFailed + errorText(e)));
  };

  return (
    <Dialog form title={doc?.title ?? T.detail} onClose={close}>
      {(error ?? readError) && <p role="alert">{error ?? readError}</p>}
      {doc && (
        <>
          <p>
            <span className="qm-tag">{categoryLabel(doc.category)}</span>{" "}
            <span className="qm-hint">{stamp(doc.updated_at) + T.modified}</span>
          </p>
          {manager && !editing && (
            <div className="qm-toolbar">
              <button type="button" onClick={() => setEditing(true)}>
                {T.editButton}
              </button>
              <button type="button" onClick={remove}>
                {T.delete}
              </button>
            </div>
          )}
          {doc.filename && (
            <p data-testid="library-file-line">
              <b>{doc.filename}</b> <span className="qm-hint">{sizeText(doc.size)}</span>
              {!originalKept(doc) && <span className="qm-tag">{T.notKept}</span>}{" "}
              {previewable(doc) && (
                <button type="button" onClick={() => setPreviewing(true)}>
                  {T.preview}
                </button>
              )}{" "}
              <DownloadOriginal doc={doc} />
            </p>
          )}
          {previewing && previewable(doc) && <LibraryPreview doc={doc} onClose={() => setPreviewing(false)} />}
          {editing ? (
            <DocForm
              doc={doc}
              onCancel={() => setEditing(false)}
              onSaved={() => {
                setChanged(true);
                setEditing(false);
              }}
            />
          ) : doc.status === "processing" ? (
            <p role="status">{T.reading}</p>
          ) : doc.status === "failed" ? (
            <p role="alert">{doc.error || T.extractFailed}</p>
          ) : (
            <section aria-label={T.extracted}>
              <p className="qm-hint">{T.extracted}</p>
              <pre style={{ whiteSpace: "pre-wrap" }}>{doc.content ?? ""}</pre>
            </section>
          )}
        </>
      )}
    </Dialog>
  );
}
