import { useEffect, useState, type ReactNode } from "react";
import { commands } from "../contract/commands";
import { documentKindByName, PREVIEW_LIMIT } from "../model/preview";
import { Dialog } from "../ui/Dialog";
import { OfficeViewer } from "./OfficeViewer";
import { PdfViewer, type Loader } from "./PdfViewer";
import { T } from "./texts";

/** A loader of an attachment's bytes; library documents and notice files name their owner. */
export function attachmentLoader(attachmentId: string, library = false, noticeId?: string): Loader {
  return () => commands.preview_document({ attachmentId, library, noticeId });
}

/** While a preview is open, Escape closes it before any other handler sees the key, unless an
 * open dialog element or the assistant's file dialog is in front of it. */
export function useEscapeClose(onClose: () => void) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || document.querySelector("dialog[open], .ai-file-modal")) return;
      e.preventDefault();
      e.stopPropagation();
      onClose();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onClose]);
}

/** The PDF or office viewer that a document's name chooses; nothing for other names. */
export function DocumentViewer(p: { filename: string; load: Loader; onClose: () => void; actions?: ReactNode }) {
  const kind = documentKindByName(p.filename);
  if (kind === "pdf") return <PdfViewer load={p.load} actions={p.actions} />;
  if (kind === "office") return <OfficeViewer {...p} />;
  return null;
}

/** A document's viewer in a dialog titled with the file name. */
export function DocumentModal(p: { filename: string; load: Loader; onClose: () => void; actions?: ReactNode }) {
  useEscapeClose(p.onClose);
  return (
    <Dialog title={p.filename} onClose={p.onClose}>
      <div className="vq-preview vq-document-preview">
        <header className="vq-preview-head">
          <b>{p.filename}</b>
          <button type="button" aria-label={T.close} onClick={p.onClose}>
            ×
          </button>
        </header>
        <DocumentViewer {...p} />
      </div>
    </Dialog>
  );
}

export interface PreviewFile {
  id: string;
  filename: string;
  size?: number;
}

/** The "미리보기" button of a file hit: only for PDF and office names, and off above 20 MB. */
export function PreviewButton({
  file,
  library = false,
  actions,
}: {
  file: PreviewFile;
  library?: boolean;
  actions?: ReactNode;
}) {
  const [open, setOpen] = useState(false);
  const [load] = useState(() => attachmentLoader(file.id, library));
  const [close] = useState(() => () => setOpen(false));
  if (documentKindByName(file.filename) === "none") return null;
  const tooLarge = (file.size ?? 0) > PREVIEW_LIMIT;
  return (
    <>
      <button
        type="button"
        disabled={tooLarge}
        title={tooLarge ? T.tooLarge : T.buttonTitle}
        onClick={() => setOpen(true)}
      >
        {T.button}
      </button>
      {open && <DocumentModal filename={file.filename} load={load} onClose={close} actions={actions} />}
    </>
  );
}
