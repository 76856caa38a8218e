// Managing the knowledge documents the assistant answers from.
import { useState } from "react";
import { errorText } from "../contract/errors";
import { addKnowledgeText, knowledgeChanged, removeKnowledge, useKnowledgeDocs } from "../data/assistant";
import { ACCEPT, uploadKnowledgeFile, UPLOAD_LIMIT } from "../data/knowledge";
import { docStateText } from "./knowledge";
import { KNOWLEDGE_TEXTS as K } from "./texts";

export function KnowledgeManager() {
  const list = useKnowledgeDocs();
  const [failure, setNote] = useState("");
  const [writing, setWriting] = useState(false);
  const [title, setTitle] = useState("");
  const [content, setContent] = useState("");
  const note = failure || (list.error ?? "");

  const after = (p: Promise<unknown>) =>
    p.catch((e: unknown) => {
      setNote(errorText(e));
    });
  const upload = (files: FileList | null) => {
    setNote("");
    for (const f of Array.from(files ?? [])) {
      if (f.size > UPLOAD_LIMIT) setNote(K.tooLarge(f.name));
      else void after(uploadKnowledgeFile(f, null).then(knowledgeChanged));
    }
  };
  const save = () => {
    if (!title.trim() || !content.trim()) return;
    void after(addKnowledgeText(title.trim(), content)).then(() => {
      setWriting(false);
      setTitle("");
      setContent("");
    });
  };

  return (
    <div className="qa-knowledge">
      <div className="qa-row">
        <label className="qm-file-button">
          {K.upload}
          <input type="file" multiple accept={ACCEPT} aria-label={K.upload} onChange={(e) => upload(e.target.files)} />
        </label>
        <button type="button" aria-pressed={writing} onClick={() => setWriting(!writing)}>
          {K.paste}
        </button>
      </div>
      <p className="qa-note">{K.note}</p>
      {writing && (
        <div className="qa-paste">
          <input
            aria-label={K.titleLabel}
            placeholder={K.titleLabel}
            value={title}
            onChange={(e) => setTitle(e.target.value)}
          />
          <textarea
            aria-label={K.contentLabel}
            placeholder={K.contentLabel}
            value={content}
            onChange={(e) => setContent(e.target.value)}
          />
          <button type="button" disabled={!title.trim() || !content.trim()} onClick={save}>
            {K.save}
          </button>
        </div>
      )}
      {note && (
        <p className="qa-error" role="alert">
          {note}
        </p>
      )}
      <ul className="qa-docs">
        {(list.data ?? []).map((d) => (
          <li key={d.id} data-testid="knowledge-doc">
            <strong>{d.title}</strong> <span>{docStateText(d)}</span>
            <button type="button" onClick={() => void after(removeKnowledge(d.id))}>
              {K.remove}
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
