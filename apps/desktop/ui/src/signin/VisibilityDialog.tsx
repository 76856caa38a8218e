import { useEffect, useRef } from "react";
import { useStore } from "../store/store";
import { answerVisibility, visibilityPrompt } from "./visibility";

export function VisibilityDialog() {
  const prompt = useStore(visibilityPrompt, (s) => s.prompt);
  const preferred = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!prompt) return;
    preferred.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") answerVisibility(null);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [prompt]);

  if (!prompt) return null;
  const text = prompt.invisible
    ? "현재 모든 기기에서 오프라인으로 표시 중입니다. 일반 로그인하면 접속 상태가 다시 표시됩니다."
    : "오프라인으로 로그인하면 모든 기기에서 접속 상태와 입력 중 표시가 숨겨집니다.";
  return (
    <div className="vq-backdrop" onMouseDown={(e) => e.target === e.currentTarget && answerVisibility(null)}>
      <div className="vq-dialog" role="dialog" aria-modal="true" aria-labelledby="vis-title">
        <h2 id="vis-title">접속 상태 선택</h2>
        <p>{text}</p>
        <div className="vq-dialog-actions">
          <button type="button" className="ghost" onClick={() => answerVisibility(null)}>
            취소
          </button>
          <button
            type="button"
            ref={prompt.invisible ? preferred : undefined}
            className={prompt.invisible ? "primary" : "secondary"}
            onClick={() => answerVisibility(true)}
          >
            오프라인으로 로그인
          </button>
          <button
            type="button"
            ref={prompt.invisible ? undefined : preferred}
            className={prompt.invisible ? "secondary" : "primary"}
            onClick={() => answerVisibility(false)}
          >
            일반 로그인
          </button>
        </div>
      </div>
    </div>
  );
}
