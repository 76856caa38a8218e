// The dialogs the message menu opens: the reminder time and the report.
import { useState, type ReactNode } from "react";
import { reportMessage } from "../data/conversation";
import { errorText } from "../contract/errors";
import type { Message } from "../model/types";
import { useStore } from "../store/store";
import { blockedStore, env, workspace } from "../store/workspace";
import { Dialog } from "../ui/Dialog";
import { ErrorLine } from "../ui/ErrorLine";
import { REMINDER_PRESETS, reminderTime, saveMessage, setBlocked } from "./messageActions";
import { REPORT, T } from "./texts";
import { SCHEDULE as SCHEDULE_REFUSAL } from "../data/texts";
import { ConfirmFooter } from "../ui/Button";

/**
 * Asks for a future time and hands it to `onPick`; a failure stays in the dialog, success
 * closes it. `choices` may offer ready-made times beside the field.
 */
export function PickTimeDialog({
  title,
  label,
  confirm,
  onPick,
  onClose,
  choices,
}: {
  title: string;
  label: string;
  confirm: string;
  onPick: (at: Date) => Promise<void>;
  onClose: () => void;
  choices?: (pick: (at: Date) => void) => ReactNode;
}) {
  const [value, setValue] = useState("");
  const [error, setError] = useState<string | null>(null);
  const pick = (at: Date) => void onPick(at).then(onClose, (e: unknown) => setError(errorText(e)));
  const typed = value ? new Date(value) : null;
  const confirmTyped = () => {
    if (!typed || Number.isNaN(typed.getTime()) || typed.getTime() <= env.now()) setError(SCHEDULE_REFUSAL.past);
    else pick(typed);
  };
  return (
    <Dialog title={title} onClose={onClose}>
      <h2>{title}</h2>
      {choices?.(pick)}
      <label>
        {label}
        <input type="datetime-local" value={value} onChange={(e) => setValue(e.target.value)} />
      </label>
      <ErrorLine text={error} />
      <ConfirmFooter action={confirm} onConfirm={confirmTyped} onCancel={onClose} ready={!!typed} />
    </Dialog>
  );
}

/** Picks when the saved message should remind the user. */
export function RemindDialog({ message, onClose }: { message: Message; onClose: () => void }) {
  return (
    <PickTimeDialog
      title={T.remindLater}
      label={`${T.remindCustom} ${T.remindWhen}`}
      confirm={T.save}
      onPick={(at) => saveMessage(message, at)}
      onClose={onClose}
      choices={(pick) => (
        <div className="vq-choices">
          {REMINDER_PRESETS.map(([preset, label]) => (
            <button key={preset} type="button" onClick={() => pick(reminderTime(preset, new Date(env.now())))}>
              {label}
            </button>
          ))}
        </div>
      )}
    />
  );
}

/** What the report shows of the message: the author, its text and cards, and its files. */
export function reportEvidence(m: Message): string[] {
  const lines = [m.author.name];
  if (m.content) lines.push(m.content);
  const text = (v: unknown) => (typeof v === "string" || typeof v === "number" ? String(v) : "");
  const filled = (v: unknown): v is string => typeof v === "string" && v.trim() !== "";
  for (const e of m.embeds ?? []) {
    if (filled(e.author_name)) lines.push(e.author_name);
    if (e.title) lines.push(e.title);
    if (e.description) lines.push(e.description);
    for (const f of Array.isArray(e.fields) ? (e.fields as { name?: unknown; value?: unknown }[]) : [])
      lines.push(`${text(f.name)}: ${text(f.value)}`);
    if (filled(e.footer)) lines.push(e.footer);
    if (filled(e.image_url)) lines.push(REPORT.image);
  }
  for (const b of Array.isArray(m.buttons) ? (m.buttons as { label?: unknown }[]) : [])
    if (typeof b.label === "string") lines.push(b.label);
  if (lines.length === 1) lines.push(REPORT.card);
  const files = (m.attachments ?? []).map((a) => a.filename);
  if (files.length > 0) lines.push(REPORT.attached(files.join(", ")));
  return lines;
}

type Reason = (typeof REPORT.reasons)[number][0];

/** Reports a message to the workspace's administrators, then offers to block its author. */
export function ReportDialog({ message: live, onClose }: { message: Message; onClose: () => void }) {
  // the message as it was when the dialog opened: an edit meanwhile refuses the report
  const [message] = useState(live);
  const [reason, setReason] = useState<Reason>("harassment");
  const [details, setDetails] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [answer, setAnswer] = useState<string | null>(null);
  const [askBlock, setAskBlock] = useState(false);
  const current = useStore(workspace, (s) => s.messages[message.channel_id]?.find((m) => m.id === message.id));
  const authorId = message.author.user_id ?? null;
  const blocked = useStore(blockedStore, (s) => !!authorId && !!s.users[authorId]);
  const required = reason === "other";
  const tooLong = details.length > REPORT.detailsMax;
  const submit = () => {
    // the report is of the version the user read: an edit or a deletion since then refuses it
    const now = current ?? message;
    if (now.deleted || (now.edited_at ?? null) !== (message.edited_at ?? null)) {
      setError(REPORT.changed);
      return;
    }
    setBusy(true);
    reportMessage(message, reason, details.trim()).then(
      (duplicate) => {
        setBusy(false);
        setError(null);
        setAnswer(duplicate ? REPORT.duplicate : REPORT.received);
      },
      (e: unknown) => {
        setBusy(false);
        setError(errorText(e));
      },
    );
  };
  const block = (on: boolean) =>
    authorId &&
    void setBlocked(authorId, on).then(
      () => setAskBlock(false),
      (e: unknown) => setError(errorText(e)),
    );
  const person = !!authorId && !message.author.is_bot;
  return (
    <Dialog title={REPORT.title} onClose={onClose}>
      <h2>{REPORT.title}</h2>
      {answer === null ? (
        <>
          <blockquote className="vq-evidence">
            {reportEvidence(message).map((l, i) => (
              <p key={i}>{l}</p>
            ))}
          </blockquote>
          <p className="vq-hint">{REPORT.note}</p>
          <label>
            {REPORT.reason}
            <select value={reason} onChange={(e) => setReason(e.target.value as Reason)}>
              {REPORT.reasons.map(([key, label]) => (
                <option key={key} value={key}>
                  {label}
                </option>
              ))}
            </select>
          </label>
          <label>
            {REPORT.details(required)}
            <textarea value={details} onChange={(e) => setDetails(e.target.value)} />
          </label>
          {tooLong && <p className="vq-error">{REPORT.tooLong}</p>}
          <ErrorLine text={error} />
          <ConfirmFooter
            action={busy ? REPORT.submitting : REPORT.submit}
            onConfirm={submit}
            onCancel={onClose}
            busy={busy}
            ready={!tooLong && !(required && details.trim() === "")}
          />
        </>
      ) : (
        <>
          <p role="status">{answer}</p>
          {person && blocked && (
            <p>
              {REPORT.blocked}{" "}
              <button type="button" className="secondary" onClick={() => block(false)}>
                {REPORT.unblock}
              </button>
            </p>
          )}
          {person && !blocked && !askBlock && (
            <button type="button" className="secondary" onClick={() => setAskBlock(true)}>
              {REPORT.block}
            </button>
          )}
          {person && !blocked && askBlock && (
            <>
              <p>{REPORT.blockAsk(message.author.name)}</p>
              <div className="vq-dialog-actions">
                <button type="button" className="secondary" onClick={() => setAskBlock(false)}>
                  {T.cancel}
                </button>
                <button type="button" className="danger" onClick={() => block(true)}>
                  {REPORT.blockConfirm}
                </button>
              </div>
            </>
          )}
          <ErrorLine text={error} />
          <div className="vq-dialog-actions">
            <button type="button" onClick={onClose}>
              {REPORT.close}
            </button>
          </div>
        </>
      )}
    </Dialog>
  );
}
