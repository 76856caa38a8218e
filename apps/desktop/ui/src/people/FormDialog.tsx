// The frame of the small dialogs that send one change: the fields, the error line, the cancel
// button and the action, which stays disabled while its request runs and leaves the dialog open
// with the reason when it fails.
import { useState, type ReactNode } from "react";
import { errorText } from "../contract/errors";
import { Dialog } from "../ui/Dialog";
import { ME as T } from "./texts";
import "./menus.css";

/** A request to make, or the reason the fields cannot be sent as they are. */
type Run = () => Promise<unknown> | Error;

export interface FormDialogProps {
  title: string;
  /** the action's label; the plain save unless given */
  action?: string;
  /** the action's label while it runs, when it has one */
  running?: string;
  /** false while the fields cannot be sent yet */
  ready?: boolean;
  run: Run;
  failure?: (e: unknown) => string;
  /** further actions, before the cancel button, sharing the busy state and the error line */
  more?: { label: string; run: Run }[];
  onClose: () => void;
  children: ReactNode;
}

export function FormDialog({
  title,
  action = T.save,
  running,
  ready = true,
  run,
  failure = errorText,
  more = [],
  onClose,
  children,
}: FormDialogProps) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const go = (act: Run) => () => {
    const request = act();
    if (request instanceof Error) {
      setError(request.message);
      return;
    }
    setBusy(true);
    setError(null);
    request.then(onClose, (e: unknown) => {
      setError(failure(e));
      setBusy(false);
    });
  };
  return (
    <Dialog title={title} onClose={onClose} form>
      <div className="qm-form-body">{children}</div>
      {error && <p role="alert">{error}</p>}
      <footer className="qm-confirm">
        {more.map((m) => (
          <button key={m.label} type="button" className="secondary" disabled={busy} onClick={go(m.run)}>
            {m.label}
          </button>
        ))}
        <button type="button" className="secondary" disabled={busy} onClick={onClose}>
          {T.cancel}
        </button>
        <button type="button" className="primary" disabled={busy || !ready} onClick={go(run)}>
          {busy && running ? running : action}
        </button>
      </footer>
    </Dialog>
  );
}
