import { useEffect, useState } from "react";
import type { Item } from "../model/events";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { errorText } from "../store/nav";
import { completeSaved, deleteSaved, isCompleted, reminderText, savedMessageText, savedTabs } from "./saved";
import { SAVED, SIMPLE as T } from "./texts";

// The saved items, as the workspace store holds them, split into those in progress and those
// completed.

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

export function SavedView() {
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
