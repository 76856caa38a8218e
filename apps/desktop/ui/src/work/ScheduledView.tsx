import { useState } from "react";
import { Dialog } from "../ui/Dialog";
import { ErrorLine } from "../ui/ErrorLine";
import { useStore } from "../store/store";
import { env, workspace } from "../store/workspace";
import { errorText } from "../store/nav";
import { deleteScheduled, editRefusal, localInput, saveScheduled, scheduledList } from "./scheduled";
import { SCHEDULED as T } from "./texts";
import type { Scheduled } from "./scheduled";
import { Confirm } from "./CalendarScope";
import { useSourceName } from "./TaskDialog";
import { SIMPLE } from "./texts";
import { ConfirmFooter } from "../ui/Button";

// The messages waiting to be posted, the next one first; each can be rewritten, moved to
// another time or withdrawn until the server sends it.

const sendTime = new Intl.DateTimeFormat("ko-KR", { dateStyle: "medium", timeStyle: "short" });

function EditDialog({ item, onClose }: { item: Scheduled; onClose: () => void }) {
  const [content, setContent] = useState(item.content);
  const [when, setWhen] = useState(localInput(item.send_at));
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const save = () => {
    const at = when ? new Date(when) : null;
    if (content === item.content && at?.getTime() === Date.parse(item.send_at)) {
      onClose();
      return;
    }
    const refusal = editRefusal(content, at, env.now());
    setError(refusal);
    if (refusal !== null || !at) return;
    setBusy(true);
    saveScheduled(item, content, at).then(onClose, (e: unknown) => {
      setBusy(false);
      setError(errorText(e));
    });
  };
  return (
    <Dialog title={T.editTitle} onClose={onClose}>
      <h2>{T.editTitle}</h2>
      <label>
        {T.content}
        <textarea rows={4} value={content} onChange={(e) => setContent(e.target.value)} />
      </label>
      <label>
        {T.when}
        <input type="datetime-local" value={when} onChange={(e) => setWhen(e.target.value)} />
      </label>
      <ErrorLine text={error} />
      <ConfirmFooter action={T.save} onConfirm={save} onCancel={onClose} busy={busy} />
    </Dialog>
  );
}

function ScheduledRow({ item, onEdit, onRemove }: { item: Scheduled; onEdit: () => void; onRemove: () => void }) {
  const room = useSourceName(item.channel_id) ?? T.unknownRoom;
  const at = new Date(item.send_at);
  return (
    <li data-testid="scheduled-item" data-scheduled-id={item.id}>
      <span className="qm-hint">
        {room}
        {item.thread_id && T.inThread}
        {!Number.isNaN(at.getTime()) && ` · ${T.sendsAt(sendTime.format(at))}`}
      </span>
      <span style={{ flexBasis: "100%", whiteSpace: "pre-wrap" }}>{item.content}</span>
      <button type="button" onClick={onEdit}>
        {T.edit}
      </button>
      <button type="button" onClick={onRemove}>
        {T.remove}
      </button>
    </li>
  );
}

export function ScheduledView() {
  const items = useStore(workspace, (s) => s.scheduled);
  const list = scheduledList(items);
  const [open, setOpen] = useState<{ kind: "edit" | "remove"; id: string } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const chosen = open && list.find((x) => x.id === open.id);
  const close = () => setOpen(null);
  const remove = (yes: boolean) => {
    close();
    if (yes && chosen) deleteScheduled(chosen.id).catch((e: unknown) => setError(errorText(e)));
  };
  return (
    <section className="qm-view" aria-label={SIMPLE.scheduled}>
      <header className="qm-view-head">
        <h1>{SIMPLE.scheduled}</h1>
        {list.length > 0 && <p>{SIMPLE.scheduledCount(list.length)}</p>}
      </header>
      <ErrorLine text={error} />
      {list.length === 0 && <p className="qm-empty">{SIMPLE.scheduledNone}</p>}
      <ul className="qm-list">
        {list.map((x) => (
          <ScheduledRow
            key={x.id}
            item={x}
            onEdit={() => setOpen({ kind: "edit", id: x.id })}
            onRemove={() => {
              setError(null);
              setOpen({ kind: "remove", id: x.id });
            }}
          />
        ))}
      </ul>
      {chosen && open.kind === "edit" && <EditDialog item={chosen} onClose={close} />}
      {chosen && open.kind === "remove" && <Confirm ask={T.removeAsk} yes={T.remove} onAnswer={remove} />}
    </section>
  );
}
