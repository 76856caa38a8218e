import { useEffect, useMemo, useState, type ReactNode } from "react";
import { errorText } from "../contract/errors";
import { fileSrc } from "../contract/shell";
import type { Attachment, Retention } from "../model/types";
import { Dialog } from "../ui/Dialog";
import { MessageText } from "../ui/MessageText";
import { cardNote, decodeText, fileSize, isMarkdownFile, previewKind } from "../model/preview";
import { Album, useExpiryClock } from "./Album";
import { DocumentViewer, Failure, PdfViewer, attachmentLoader, useEscapeClose, type Loader } from "../preview";
import { T as PT } from "../preview/texts";
import { useImageUrl, useNearView } from "./thumbnails";
import {
  MAX_EXTENSIONS,
  expiryText,
  extendRetention,
  extensionsOf,
  isAlbum,
  isExpired,
  retentionLine,
} from "./retention";
import { Slot } from "../store/slots";
import { ATTACHMENT } from "./texts";

const NO_MENTIONS = { known: new Set<string>(), mine: new Set<string>() };

interface Opened {
  file: Attachment;
  load: Loader;
  src?: string;
}

type TextLoaded = { text: string } | { error: string } | null;

/** A text file's content: fetched through the loader, read as UTF-8 or EUC-KR, with a retry. */
function TextStage({ file, load }: { file: Attachment; load: Loader }) {
  const [attempt, setAttempt] = useState(0);
  const [content, setContent] = useState<TextLoaded>(null);
  useEffect(() => {
    let live = true;
    setContent(null);
    load().then(
      (bytes) => live && setContent({ text: decodeText(bytes) }),
      (e: unknown) => live && setContent({ error: errorText(e) }),
    );
    return () => {
      live = false;
    };
  }, [load, attempt]);
  if (content === null) return <p className="vq-hint">{PT.loading}</p>;
  if ("error" in content)
    return <Failure text={PT.openFailed + content.error} onRetry={() => setAttempt((n) => n + 1)} />;
  return isMarkdownFile(file) ? (
    <div className="vq-preview-text">
      <MessageText text={content.text} ctx={NO_MENTIONS} />
    </div>
  ) : (
    <pre className="vq-preview-text">{content.text}</pre>
  );
}

function ImageStage({ file, src }: { file: Attachment; src: string }) {
  const [broken, setBroken] = useState(false);
  if (broken) return <p className="vq-error">{ATTACHMENT.broken}</p>;
  return <img className="vq-preview-image" src={src} alt={file.filename} onError={() => setBroken(true)} />;
}

/** An image that only the loader gives: its bytes as an object address, with a retry. */
function LoadedStage({ file, load }: { file: Attachment; load: Loader }) {
  const [attempt, setAttempt] = useState(0);
  const image = useImageUrl(file, true, false, load, attempt);
  if (image === null) return <p className="vq-hint">{PT.loading}</p>;
  if ("failed" in image) return <Failure text={PT.openFailed + image.error} onRetry={() => setAttempt((n) => n + 1)} />;
  return <ImageStage file={file} src={image.url} />;
}

/**
 * The preview of one file in a dialog titled with its name; Escape closes it. Documents get
 * the PDF or office viewer, images and text a stage under the caller's actions.
 */
export function PreviewModal({
  file,
  load,
  onClose,
  actions,
  nav,
  src,
}: {
  file: Attachment;
  load: Loader;
  onClose: () => void;
  actions?: ReactNode;
  /** The album's way between its photos. */
  nav?: ReactNode;
  /** The image's address when the caller already has one; without it the loader runs. */
  src?: string;
}) {
  const kind = previewKind(file);
  useEscapeClose(onClose);
  const isDocument = kind === "pdf" || kind === "office";
  return (
    <Dialog title={file.filename} onClose={onClose}>
      <div className={nav ? "vq-preview album-viewer" : isDocument ? "vq-preview vq-document-preview" : "vq-preview"}>
        <header className="vq-preview-tools">
          <b>{file.filename}</b>
          {!isDocument && actions}
          <button type="button" aria-label={ATTACHMENT.close} onClick={onClose}>
            ×
          </button>
        </header>
        {kind === "pdf" ? (
          <PdfViewer key={file.id} load={load} actions={actions} />
        ) : kind === "office" ? (
          <DocumentViewer key={file.id} filename={file.filename} load={load} onClose={onClose} actions={actions} />
        ) : kind === "image" ? (
          src ? (
            <ImageStage key={file.id} file={file} src={src} />
          ) : (
            <LoadedStage key={file.id} file={file} load={load} />
          )
        ) : (
          <TextStage key={file.id} file={file} load={load} />
        )}
        {nav}
      </div>
    </Dialog>
  );
}

/** The keeping time under an attachment, with the owner's "30일 연장". */
export function Kept({
  retention,
  id,
  own,
  onChange,
}: {
  retention: Retention;
  id: string;
  own: boolean;
  onChange: (r: Retention) => void;
}) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const extend = () => {
    setBusy(true);
    setError(null);
    extendRetention(id, retention).then(
      (r) => {
        setBusy(false);
        onChange(r);
      },
      (e: unknown) => {
        setBusy(false);
        setError(errorText(e));
      },
    );
  };
  return (
    <p className="vq-hint vq-retention">
      {retentionLine(retention)}
      {own && extensionsOf(retention) < MAX_EXTENSIONS && (
        <button type="button" className="secondary" disabled={busy} onClick={extend}>
          {busy ? ATTACHMENT.extending : ATTACHMENT.extend}
        </button>
      )}
      {error && (
        <span className="vq-error" role="alert">
          {" "}
          {error}
        </span>
      )}
    </p>
  );
}

const CHAT_IMAGE_MARGIN = 160;

/** A file's card: its name and size, a button that opens the preview when there is one. */
function FileCard({ file, onOpen }: { file: Attachment; onOpen: () => void }) {
  const note = <span className="vq-hint">{cardNote(file, fileSize(file.size))}</span>;
  if (previewKind(file) === "none")
    return (
      <div className="vq-file-card">
        <b>{file.filename}</b> {note}
      </div>
    );
  return (
    <button type="button" className="vq-file-card" aria-label={ATTACHMENT.preview(file.filename)} onClick={onOpen}>
      <b>{file.filename}</b> {note}
    </button>
  );
}

/** A chat image fetched through the view's loader once it comes near the viewport; a failed
 * fetch leaves a plain file card, whose preview tries the loader again. */
function LoadedImage({ file, load, onOpen }: { file: Attachment; load: Loader; onOpen: (src?: string) => void }) {
  const [ref, near] = useNearView<HTMLSpanElement>(CHAT_IMAGE_MARGIN);
  const image = useImageUrl(file, near, false, load);
  if (image && "failed" in image) return <FileCard file={file} onOpen={() => onOpen()} />;
  if (!image || !near)
    return <span ref={ref} className="vq-chat-image vq-image-wait" role="img" aria-label={ATTACHMENT.loading} />;
  return (
    <button
      type="button"
      className="vq-chat-image"
      aria-label={ATTACHMENT.enlarge(file.filename)}
      onClick={() => onOpen(image.url)}
    >
      <img src={image.url} alt="" />
    </button>
  );
}

function FileItem({ file, load, onOpen }: { file: Attachment; load?: Loader; onOpen: (src?: string) => void }) {
  if (previewKind(file) !== "image") return <FileCard file={file} onOpen={() => onOpen()} />;
  if (load) return <LoadedImage file={file} load={load} onOpen={onOpen} />;
  const src = fileSrc(file.id);
  return (
    <button
      type="button"
      className="vq-chat-image"
      aria-label={ATTACHMENT.enlarge(file.filename)}
      onClick={() => onOpen(src)}
    >
      <img src={src} alt="" loading="lazy" />
    </button>
  );
}

/**
 * A message's attachments: several photos as an album, other images inline and other files
 * as cards that open their preview. A kept attachment shows its expiry; once that has passed
 * only its name stays and nothing opens or downloads it.
 */
export function Attachments({
  files,
  own = false,
  library = false,
  loaderOf,
}: {
  files: Attachment[];
  own?: boolean;
  /** The files belong to the knowledge library. */
  library?: boolean;
  /** The view's own way to a file's bytes; its images then load through it, only near the
   * viewport. The local file address serves chat attachments alone, so the library's images
   * always come through a loader. */
  loaderOf?: (f: Attachment) => Loader;
}) {
  const [open, setOpen] = useState<Opened | null>(null);
  const [extended, setExtended] = useState<Record<string, Retention>>({});
  const shown = useMemo(
    () => files.map((f) => (extended[f.id] ? { ...f, retention: extended[f.id] } : f)),
    [files, extended],
  );
  const now = useExpiryClock(shown);
  if (files.length === 0) return null;
  const viewLoader = loaderOf ?? (library ? (f: Attachment) => attachmentLoader(f.id, true) : undefined);
  const loaderFor = (f: Attachment) => viewLoader?.(f) ?? attachmentLoader(f.id, library);
  const onExtended = (id: string, r: Retention) => setExtended((x) => ({ ...x, [id]: r }));
  if (isAlbum(shown)) return <Album files={shown} own={own} loaderFor={loaderFor} onExtended={onExtended} />;
  return (
    <div className="vq-attachments">
      {shown.map((f) =>
        f.retention && isExpired(f, now) ? (
          <p key={f.id} className="vq-file-card vq-expired">
            <b>{f.filename}</b> <span className="vq-hint">{ATTACHMENT.expired(expiryText(f.retention))}</span>
          </p>
        ) : (
          <div key={f.id} className="vq-attachment">
            <FileItem file={f} load={viewLoader?.(f)} onOpen={(src) => setOpen({ file: f, load: loaderFor(f), src })} />
            <Slot name="askFile" props={{ file: f }} />
            {f.retention && <Kept retention={f.retention} id={f.id} own={own} onChange={(r) => onExtended(f.id, r)} />}
          </div>
        ),
      )}
      {open && <PreviewModal {...open} onClose={() => setOpen(null)} />}
    </div>
  );
}
