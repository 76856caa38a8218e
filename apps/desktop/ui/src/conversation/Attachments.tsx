import { useEffect, useState } from "react";
import { commands } from "../contract/commands";
import { errorText } from "../contract/errors";
import { fileSrc } from "../contract/shell";
import type { Attachment } from "../model/types";
import { Dialog } from "../shell/Popups";
import { MessageText } from "./MessageText";
import { cardNote, decodeText, fileSize, isMarkdownFile, previewKind } from "./preview";

const NO_MENTIONS = { known: new Set<string>(), mine: new Set<string>() };

type Loaded = { text: string } | { error: string } | null;

/** A text file's content: fetched through the loader, read as UTF-8 or EUC-KR, with a retry. */
function TextStage({ file, load }: { file: Attachment; load: () => Promise<Uint8Array> }) {
  const [attempt, setAttempt] = useState(0);
  const [content, setContent] = useState<Loaded>(null);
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
export function PreviewModal({ file, onClose }: { file: Attachment; onClose: () => void }) {
  const kind = previewKind(file);
  const [load] = useState(() => () => commands.preview_document({ attachmentId: file.id, library: false }));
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
      <div className="vq-preview">
        <header className="vq-preview-tools">
          <b>{file.filename}</b>
          <button type="button" aria-label="닫기" onClick={onClose}>
            ×
          </button>
        </header>
        {kind === "image" ? <ImageStage file={file} src={fileSrc(file.id)} /> : <TextStage file={file} load={load} />}
      </div>
    </Dialog>
  );
}

/** A message's attachments: images inline, other files as cards that open their preview. */
export function Attachments({ files }: { files: Attachment[] }) {
  const [open, setOpen] = useState<Attachment | null>(null);
  if (files.length === 0) return null;
  return (
    <div className="vq-attachments">
      {files.map((f) => {
        const kind = previewKind(f);
        // document previews open once their viewers are part of the page
        if (kind !== "image" && kind !== "text")
          return (
            <div key={f.id} className="vq-file-card">
              <b>{f.filename}</b> <span className="vq-hint">{fileSize(f.size)}</span>
            </div>
          );
        const image = kind === "image";
        return (
          <button
            key={f.id}
            type="button"
            className={image ? "vq-chat-image" : "vq-file-card"}
            aria-label={f.filename + (image ? " 크게 보기" : " 미리보기")}
            onClick={() => setOpen(f)}
          >
            {image ? (
              <img src={fileSrc(f.id)} alt="" loading="lazy" />
            ) : (
              <>
                <b>{f.filename}</b> <span className="vq-hint">{cardNote(f, fileSize(f.size))}</span>
              </>
            )}
          </button>
        );
      })}
      {open && <PreviewModal file={open} onClose={() => setOpen(null)} />}
    </div>
  );
}
