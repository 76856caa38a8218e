// Questions about one attachment: the question button (`FILE_Q.button`) an attachment shows while the
// assistant is enabled, and its dialog with the question conversation and the file's text.
import { useState } from "react";
import { useFileText } from "../data/assistant";
import { Boundary } from "../ui/Boundary";
import { Dialog } from "../ui/Dialog";
import type { Attachment } from "../model/types";
import { useStore } from "../store/store";
import { sizeText as formatSize } from "../model/preview";
import { assistantStatus } from "../store/assistant";
import { fileKind, type FileKind } from "../model/assistantFiles";
import { Conversation } from "./Panel";
import { FILE_Q } from "./texts";

/** The attachment's button, shown only for files the assistant can read while it is enabled. */
export function AskFileButton({ file }: { file: Attachment }) {
  const enabled = useStore(assistantStatus, (s) => s.enabled);
  const [open, setOpen] = useState(false);
  const kind = fileKind(file);
  if (!enabled || !kind) return null;
  return (
    <>
      <button
        type="button"
        className="secondary"
        title={FILE_Q.buttonTitle(file.filename)}
        onClick={() => setOpen(true)}
      >
        {FILE_Q.button}
      </button>
      {open && <FileQuestionDialog file={file} kind={kind} onClose={() => setOpen(false)} />}
    </>
  );
}

function FileText({ id }: { id: string }) {
  const { data: read, error } = useFileText(id);
  if (error) return <p role="alert">{error}</p>;
  if (!read) return <p className="qa-note">{FILE_Q.reading}</p>;
  return (
    <div role="tabpanel" aria-label={FILE_Q.textTab}>
      <p className="qa-note">
        {read.text.length.toLocaleString("ko-KR")}
        {FILE_Q.chars}
        {read.truncated && FILE_Q.cut}{" "}
        <button type="button" onClick={() => void navigator.clipboard.writeText(read.text).catch(() => undefined)}>
          {FILE_Q.copyAll}
        </button>
      </p>
      <pre className="qa-file-text">{read.text}</pre>
    </div>
  );
}

export function FileQuestionDialog({ file, kind, onClose }: { file: Attachment; kind: FileKind; onClose: () => void }) {
  const [tab, setTab] = useState<"ask" | "text">("ask");
  const examples = [...(kind === "document" ? FILE_Q.documentExamples : FILE_Q.imageExamples)];
  const target = { kind: "file" as const, attachmentId: file.id, summaryExample: examples[0] };
  const tabs: ["ask" | "text", string][] = [
    ["ask", FILE_Q.askTab],
    ...(kind === "document" ? [["text", FILE_Q.textTab] as ["text", string]] : []),
  ];
  // the class tells an open preview underneath to leave Escape and the arrow keys to this dialog
  return (
    <div className="ai-file-modal">
      <Dialog form title={FILE_Q.title} onClose={onClose} wide>
        <Boundary>
          <p>
            <strong>{file.filename}</strong> <span className="qa-note">{formatSize(file.size)}</span>
          </p>
          <div role="tablist" className="qa-tabs">
            {tabs.map(([key, label]) => (
              <button key={key} type="button" role="tab" aria-selected={tab === key} onClick={() => setTab(key)}>
                {label}
              </button>
            ))}
          </div>
          {tab === "ask" ? (
            <Conversation
              conv={`file:${file.id}`}
              target={target}
              tab={{ label: FILE_Q.askTab, examples }}
              intro={{ heading: FILE_Q.heading, body: FILE_Q.body, placeholder: FILE_Q.placeholder }}
            />
          ) : (
            <FileText id={file.id} />
          )}
          <footer>
            <button type="button" className="secondary" onClick={onClose}>
              {FILE_Q.close}
            </button>
          </footer>
        </Boundary>
      </Dialog>
    </div>
  );
}
