import { useEffect, useState } from "react";
import type { Item } from "../model/events";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { errorText } from "./nav";
import { completeSaved, deleteSaved, isCompleted, reminderText, savedMessageText, savedTabs } from "./saved";
import { SAVED, SIMPLE as T } from "./texts";

// The followed threads, saved items and scheduled messages, as the workspace store holds them.
// Saved items are split into those in progress and those completed.

const HEAD: Record<"threads" | "scheduled", [string, string | null]> = {
  threads: [T.threads, T.threadsSub],
  scheduled: [T.scheduled, null],
};

type SimpleKind = keyof typeof HEAD;

function SavedText({ item }: { item: Item }) {
  const loaded = useStore(workspace, (s) =>
    typeof item.channel_id === "string" ? s.messages[item.channel_id] : undefined,
  );
  const [text, setText] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    let live = true;
    savedMessageText(item, loaded).then(
      (t) => live && setText(t),
      () => live && setText(null),
    );
    return () => {
      live = false;
    };
  }, [item, loaded]);
  if (text === undefined) return null;
  return <span className={text === null ? "qm-hint" : undefined}>{text ?? SAVED.unavailable}</span>;
}

function SavedRow({ item }: { item: Item }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = (action: (x: Item) => Promise<void>) => {
    setBusy(true);
    setError(null);
    action(item).catch((e: unknown) => {
      setBusy(false);
      setError(errorText(e));
    });
  };
  const reminder = reminderText(item, Date.now());
  return (
    <li data-testid="saved-item" data-saved-id={item.id}>
      <SavedText item={item} />
      {typeof item.note === "string" && item.note && <p className="qm-hint">{item.note}</p>}
      {reminder && <p className="qm-hint">{reminder}</p>}
      {!isCompleted(item) && (
        <button type="button" disabled={busy} onClick={() => run(completeSaved)}>
          {SAVED.complete}
        </button>
      )}
      <button type="button" disabled={busy} onClick={() => run(deleteSaved)}>
        {SAVED.remove}
      </button>
      {error && <span role="alert">{error}</span>}
    </li>
  );
}

function SavedView() {
  const saved = useStore(workspace, (s) => s.saved);
  const [tab, setTab] = useState<"open" | "done">("open");
  const lists = savedTabs(Object.values(saved));
  return (
    <section className="qm-view" aria-label={T.later}>
      <header className="qm-view-head">
        <h1>{T.later}</h1>
        <p>{T.laterSub}</p>
      </header>
      <div role="tablist">
        {(
          [
            ["open", SAVED.inProgress(lists.open.length)],
            ["done", SAVED.done],
          ] as const
        ).map(([key, label]) => (
          <button key={key} type="button" role="tab" aria-selected={tab === key} onClick={() => setTab(key)}>
            {label}
          </button>
        ))}
      </div>
      <ul className="qm-list" role="tabpanel">
        {lists[tab].map((x) => (
          <SavedRow key={x.id} item={x} />
        ))}
      </ul>
    </section>
  );
}

export function SimpleView({ view }: { view: { kind: string } }) {
  if (view.kind === "later") return <SavedView />;
  const kind: SimpleKind = view.kind in HEAD ? (view.kind as SimpleKind) : "threads";
  const scheduled = useStore(workspace, (s) => s.scheduled);
  const following = useStore(workspace, (s) => s.following);
  const unread = useStore(workspace, (s) => s.unreadThreads);
  const [title, sub] = HEAD[kind];
  const items =
    kind === "scheduled"
      ? Object.values(scheduled).map((x) => ({
          id: x.id,
          text: typeof x.content === "string" ? x.content : "",
          mark: false,
        }))
      : Object.keys(following)
          .filter((id) => following[id])
          .map((id) => ({ id, text: id, mark: id in unread }));
  return (
    <section className="qm-view" aria-label={title}>
      <header className="qm-view-head">
        <h1>{title}</h1>
        {sub && <p>{sub}</p>}
        {kind === "scheduled" && items.length > 0 && <p>{T.scheduledCount(items.length)}</p>}
      </header>
      {kind === "scheduled" && items.length === 0 && <p className="qm-empty">{T.scheduledNone}</p>}
      <ul className="qm-list">
        {items.map((i) => (
          <li key={i.id} data-testid={kind === "scheduled" ? "scheduled-item" : undefined}>
            {i.text}
            {i.mark && <span className="qm-tag">새 글</span>}
          </li>
        ))}
      </ul>
    </section>
  );
}
