import type { ReactNode } from "react";
import { T } from "./texts";

/** A preview's failure in its stage, with the retry that runs the load again. */
export function Failure({ text, onRetry }: { text: string; onRetry: () => void }) {
  return (
    <div className="vq-preview-failure" role="alert">
      <p className="vq-error">{text}</p>
      <button type="button" onClick={onRetry}>
        {T.retry}
      </button>
    </div>
  );
}

/** The row above a preview's stage: what the viewer offers, then the caller's actions. */
export function Tools({ children, actions }: { children?: ReactNode; actions?: ReactNode }) {
  return (
    <div className="vq-viewer-tools">
      {children}
      {actions && <span className="vq-viewer-actions">{actions}</span>}
    </div>
  );
}
