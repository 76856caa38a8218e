import { useState } from "react";
import { reportPress } from "../data/conversation";
import { errorText } from "../contract/errors";
import { openMessageLink } from "../contract/shell";
import type { Message, MessageButton } from "../model/types";
import { Dialog } from "../ui/Dialog";
import { ErrorLine } from "../ui/ErrorLine";
import { LINES } from "./texts";

/** Reports a pressed button; an answer meant for this user alone joins the conversation. */
export async function pressButton(message: Message, button: MessageButton): Promise<void> {
  if (button.url) return openMessageLink(button.url);
  if (!button.action_id) return;
  await reportPress(message, button.action_id);
}

/** A message's buttons; one being processed reads "처리 중…" and holds the others back. */
export function MessageButtons({ message }: { message: Message }) {
  const [running, setRunning] = useState<number | null>(null);
  const [asking, setAsking] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  const buttons = message.buttons ?? [];
  if (buttons.length === 0) return null;
  const run = (i: number) => {
    setAsking(null);
    setRunning(i);
    setError(null);
    pressButton(message, buttons[i]!).then(
      () => setRunning(null),
      (e: unknown) => {
        setRunning(null);
        setError(errorText(e));
      },
    );
  };
  const asked = asking === null ? null : buttons[asking];
  return (
    <div className="vq-message-buttons">
      {buttons.map((b, i) => (
        <button
          key={i}
          type="button"
          className={b.style === "danger" ? "danger" : b.style === "primary" ? undefined : "secondary"}
          disabled={running !== null}
          onClick={() => (b.confirm ? setAsking(i) : run(i))}
        >
          {running === i ? LINES.running : b.label}
        </button>
      ))}
      <ErrorLine text={error} />
      {asked && (
        <Dialog title={asked.label} onClose={() => setAsking(null)}>
          <p>{asked.confirm}</p>
          <div className="vq-dialog-actions">
            <button type="button" className="secondary" onClick={() => setAsking(null)}>
              {LINES.cancel}
            </button>
            <button type="button" onClick={() => run(asking!)}>
              {LINES.confirm}
            </button>
          </div>
        </Dialog>
      )}
    </div>
  );
}
