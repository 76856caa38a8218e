import { useEffect, useMemo, useState, type ReactNode } from "react";
import { commands } from "../contract/commands";
import { errorText } from "../contract/errors";
import { fileSrc } from "../contract/shell";
import type { Attachment, Retention } from "../model/types";
import { Dialog } from "../shell/Popups";
import { MessageText } from "./MessageText";
import { cardNote, decodeText, fileSize, isMarkdownFile, previewKind } from "./preview";
import { Album, useExpiryClock } from "./Album";
import type { Loaded } from "./thumbnails";
import {
  MAX_EXTENSIONS,
  expiryText,
  extendRetention,
  extensionsOf,
  isAlbum,
  isExpired,
  retentionLine,
} from "./retention";

const NO_MENTIONS = { known: new Set<string>(), mine: new Set<string>() };

type TextLoaded = { text: string } | { error: string } | null;

/** A text file's content: fetched through the loader, read as UTF-8 or EUC-KR, with a retry. */
function TextStage({ file, load }: { file: Attachment; load: () => Promise<Uint8Array> }) {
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
  if (content === null) return <p className="vq-hint">파일을 불러오는 중…</p>;
  if ("error" in content)
    return (
      <div role="alert">
        <p className="vq-error">미리보기를 열지 못했습니다. {content.error}</p>
        <button type="button" onClick={() => setAttempt((n) => n + 1)}>
          다시 시도
        </button>
      </div>
    );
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
  if (broken) return <p className="vq-error">이미지를 표시할 수 없습니다.</p>;
  return <img className="vq-preview-image" src={src} alt={file.filename} onError={() => setBroken(true)} />;
}

/** The preview of one file in a dialog titled with its name; Escape closes it. */
export function PreviewModal({
  file,
  onClose,
  nav,
  image,
}: {
  file: Attachment;
  onClose: () => void;
  /** The album's way between its photos. */
  nav?: ReactNode;
  /** The image as the caller loaded it; without one it comes from the local file address. */
  image?: Loaded;
}) {
  const kind = previewKind(file);
  const [load, setLoad] = useState(() => () => commands.preview_document({ attachmentId: file.id, library: false }));
  const [shown, setShown] = useState(file.id);
  if (shown !== file.id) {
    setShown(file.id);
    setLoad(() => () => commands.preview_document({ attachmentId: file.id, library: false }));
  }
  // Escape closes the preview wherever the focus is, before any other handler sees it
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
  return (
    <Dialog title={file.filename} onClose={onClose}>
      <div className={nav ? "vq-preview album-viewer" : "vq-preview"}>
        <header className="vq-preview-tools">
          <b>{file.filename}</b>
          <button type="button" aria-label="닫기" onClick={onClose}>
            ×
          </button>
        </header>
        {kind === "image" ? (
          image === null ? (
            <p className="vq-hint">파일을 불러오는 중…</p>
          ) : image && "failed" in image ? (
            <p className="vq-error">이미지를 표시할 수 없습니다.</p>
          ) : (
            <ImageStage key={file.id} file={file} src={image?.url ?? fileSrc(file.id)} />
          )
        ) : (
          <TextStage file={file} load={load} />
        )}
        {nav}
      </div>
    </Dialog>
  );
}

/** The keeping time under an attachment, with the owner's "30일 연장". */
function Kept({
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
          {busy ? "연장 중…" : "30일 연장"}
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

function FileItem({ file, onOpen }: { file: Attachment; onOpen: () => void }) {
  const kind = previewKind(file);
  // document previews open once their viewers are part of the page
  if (kind !== "image" && kind !== "text")
    return (
      <div className="vq-file-card">
        <b>{file.filename}</b> <span className="vq-hint">{fileSize(file.size)}</span>
      </div>
    );
  const image = kind === "image";
  return (
    <button
      type="button"
      className={image ? "vq-chat-image" : "vq-file-card"}
      aria-label={file.filename + (image ? " 크게 보기" : " 미리보기")}
      onClick={onOpen}
    >
      {image ? (
        <img src={fileSrc(file.id)} alt="" loading="lazy" />
      ) : (
        <>
          <b>{file.filename}</b> <span className="vq-hint">{cardNote(file, fileSize(file.size))}</span>
        </>
      )}
    </button>
  );
}

/**
 * A message's attachments: several photos as an album, other images inline and other files
 * as cards that open their preview. A kept attachment shows its expiry; once that has passed
 * only its name stays and nothing opens or downloads it.
 */
export function Attachments({ files, own = false }: { files: Attachment[]; own?: boolean }) {
  const [open, setOpen] = useState<Attachment | null>(null);
  const [extended, setExtended] = useState<Record<string, Retention>>({});
  const shown = useMemo(
    () => files.map((f) => (extended[f.id] ? { ...f, retention: extended[f.id] } : f)),
    [files, extended],
  );
  const now = useExpiryClock(shown);
  if (files.length === 0) return null;
  if (isAlbum(shown)) return <Album files={shown} />;
  return (
    <div className="vq-attachments">
      {shown.map((f) =>
        f.retention && isExpired(f, now) ? (
          <p key={f.id} className="vq-file-card vq-expired">
            <b>{f.filename}</b> <span className="vq-hint">보관 기간 만료 · {expiryText(f.retention)}</span>
          </p>
        ) : (
          <div key={f.id} className="vq-attachment">
            <FileItem file={f} onOpen={() => setOpen(f)} />
            {f.retention && (
              <Kept
                retention={f.retention}
                id={f.id}
                own={own}
                onChange={(r) => setExtended((x) => ({ ...x, [f.id]: r }))}
              />
            )}
          </div>
        ),
      )}
      {open && <PreviewModal file={open} onClose={() => setOpen(null)} />}
    </div>
  );
}
