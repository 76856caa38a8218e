// Managing the knowledge documents the assistant answers from.
import { useEffect, useRef, useState } from "react";
import { api, path } from "../contract/api";
import { errorText } from "../contract/errors";
import { ACCEPT, uploadKnowledgeFile, UPLOAD_LIMIT } from "../data/knowledge";
import { docStateText, processing, readDocs, REREAD_MS, type KnowledgeDoc } from "./knowledge";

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
  const [docs, setDocs] = useState<KnowledgeDoc[] | null>(null);
  const [note, setNote] = useState("");
  const [writing, setWriting] = useState(false);
  const [title, setTitle] = useState("");
  const [content, setContent] = useState("");
  const [reload, setReload] = useState(0);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);
  useEffect(() => {
    api("GET", "/ai/knowledge").then(
      (v) => live.current && setDocs(readDocs(v)),
      (e: unknown) => live.current && setNote(errorText(e)),
    );
  }, [reload]);
  useEffect(() => {
    if (!docs || !processing(docs)) return;
    const t = setTimeout(() => setReload((n) => n + 1), REREAD_MS);
    return () => clearTimeout(t);
  }, [docs]);

  const after = (p: Promise<unknown>) =>
    p.then(
      () => setReload((n) => n + 1),
      (e: unknown) => setNote(errorText(e)),
    );
  const upload = (files: FileList | null) => {
    setNote("");
    for (const f of Array.from(files ?? [])) {
      if (f.size > UPLOAD_LIMIT) setNote(K.tooLarge(f.name));
      else void after(uploadKnowledgeFile(f, null));
    }
  };
  const save = () => {
    if (!title.trim() || !content.trim()) return;
    void after(
      api("POST", "/ai/knowledge", {
        body: {
          title: title.trim(),
          category: "other",
          content,
          filename: null,
          file_base64: null,
          attachment_id: null,
        },
      }),
    ).then(() => {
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
        {(docs ?? []).map((d) => (
          <li key={d.id} data-testid="knowledge-doc">
            <strong>{d.title}</strong> <span>{docStateText(d)}</span>
            <button type="button" onClick={() => void after(api("DELETE", path`/ai/knowledge/${d.id}`))}>
              {K.remove}
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
