// Managing the knowledge documents the assistant answers from.
import { useState } from "react";
import { errorText } from "../contract/errors";
import { addKnowledgeText, knowledgeChanged, removeKnowledge, useKnowledgeDocs } from "../data/assistant";
import { ACCEPT, uploadKnowledgeFile, UPLOAD_LIMIT } from "../data/knowledge";
import { docStateText } from "./knowledge";

const K = {
  upload: "파일 올리기",
  paste: "직접 쓰기",
  note: "PDF, Word, Excel, PowerPoint, 한글(HWP·HWPX), 텍스트 파일은 자료실에 보관되며 모든 직원이 원본을 내려받고 AI에게 질문할 수 있습니다. 스캔한 이미지 PDF는 글자를 읽지 못합니다.",
  titleLabel: "제목 (예: 경비 지출 규정)",
  contentLabel: "내용을 붙여 넣으세요. # 제목이나 '제1조' 같은 머리글이 있으면 더 잘 찾습니다.",
  save: "저장",
  remove: "삭제",
  tooLarge: (name: string) => name + ": 20MB까지 올릴 수 있습니다",
} as const;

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
        <label className="qa-file">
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
