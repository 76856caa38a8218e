import { useCallback, useEffect, useState } from "react";
import { fetchActivity, markActivitySeen, type ActivityItem } from "../data/work";
import { useStore } from "../store/store";
import { jumpTo, workspace } from "../store/workspace";
import { readOne } from "../data/reads";
import { activityTargets, readActivity } from "./activity";
import { errorText } from "../store/nav";
import { ACTIVITY as T } from "./texts";

type Filter = (typeof T.filters)[number][0];

export function ActivityView() {
  const members = useStore(workspace, (s) => s.members);
  // the entries that were unseen when the view opened (the newest come first); opening marks
  // them seen, so the count is taken once
  const [fresh] = useState(() => workspace.get().activityUnseen);
  const [items, setItems] = useState<ActivityItem[]>([]);
  const [more, setMore] = useState(false);
  const [filter, setFilter] = useState<Filter>("all");
  const [error, setError] = useState<string | null>(null);
  const [reading, setReading] = useState(false);
  const [readError, setReadError] = useState<string | null>(null);
  const readAll = () => {
    setReading(true);
    setReadError(null);
    void readActivity(activityTargets(workspace.get()), readOne).then((why) => {
      setReading(false);
      setReadError(why);
    });
  };

  const load = useCallback((before: string | null) => {
    fetchActivity(before)
      .then((p) => {
        setItems((old) => (before ? [...old, ...p.items] : p.items));
        setMore(p.has_more);
      })
      .catch((e: unknown) => setError(errorText(e)));
  }, []);

  useEffect(() => {
    load(null);
    markActivitySeen().catch(() => undefined);
  }, [load]);

  const name = (id: string | null | undefined) => (id && members[id]?.user.display_name) || T.someone;
  const text = (i: ActivityItem) =>
    i.kind === "mention"
      ? T.mention(name(i.actor_id))
      : i.kind === "thread"
        ? T.thread(name(i.actor_id))
        : T.reaction(name(i.actor_id), i.emoji ?? "");
  const shown = items.filter((i) => filter === "all" || i.kind === filter);
  return (
    <section className="qm-view" aria-label={T.title}>
      <header className="qm-view-head">
        <h1>{T.title}</h1>
        <p>{T.subtitle}</p>
        <button type="button" disabled={reading} onClick={readAll}>
          {T.readAll}
        </button>
      </header>
      {readError && <p role="alert">{readError}</p>}
      <div className="qm-toolbar" role="tablist">
        {T.filters.map(([k, label]) => (
          <button key={k} type="button" role="tab" aria-selected={filter === k} onClick={() => setFilter(k)}>
            {label}
          </button>
        ))}
      </div>
      {error && <p role="alert">{error}</p>}
      <ul className="qm-list">
        {shown.map((i) => (
          <li key={i.id} data-testid="activity-item">
            {items.indexOf(i) < fresh && <span className="qm-tag">{T.fresh}</span>}{" "}
            {i.channel_id && i.message_id ? (
              <button
                type="button"
                className="link"
                onClick={() => void jumpTo(i.channel_id!, i.message_id!, i.thread_id ?? null)}
              >
                {text(i)}
              </button>
            ) : (
              text(i)
            )}{" "}
            <span className="qm-hint">{i.created_at.slice(0, 16).replace("T", " ")}</span>
          </li>
        ))}
      </ul>
      {more && (
        <button type="button" onClick={() => load(items.at(-1)?.id ?? null)}>
          {T.more}
        </button>
      )}
    </section>
  );
}
