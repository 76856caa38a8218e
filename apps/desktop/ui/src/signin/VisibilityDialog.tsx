import { useEffect, useRef } from "react";
import { useStore } from "../store/store";
import { Dialog } from "../ui/Dialog";
import { answerVisibility, visibilityPrompt } from "./visibility";
import { VISIBILITY as T } from "./texts";

export function VisibilityDialog() {
  const prompt = useStore(visibilityPrompt, (s) => s.prompt);
  const preferred = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (prompt) preferred.current?.focus();
  }, [prompt]);

  if (!prompt) return null;
  return (
    <Dialog title={T.title} onClose={() => answerVisibility(null)}>
      <h2>{T.title}</h2>
      <p>{prompt.invisible ? T.invisibleNow : T.hides}</p>
      <div className="vq-dialog-actions">
        <button type="button" className="ghost" onClick={() => answerVisibility(null)}>
          {T.cancel}
        </button>
        <button
          type="button"
          ref={prompt.invisible ? preferred : undefined}
          className={prompt.invisible ? "primary" : "secondary"}
          onClick={() => answerVisibility(true)}
        >
          {T.offline}
        </button>
        <button
          type="button"
          ref={prompt.invisible ? undefined : preferred}
          className={prompt.invisible ? "secondary" : "primary"}
          onClick={() => answerVisibility(false)}
        >
          {T.normal}
        </button>
      </div>
    </Dialog>
  );
}
