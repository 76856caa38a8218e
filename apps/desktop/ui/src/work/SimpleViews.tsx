import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { SIMPLE as T } from "./texts";

// The followed threads, saved items and scheduled messages, as the workspace store holds them.

const HEAD: Record<"threads" | "later" | "scheduled", [string, string | null]> = {
  threads: [T.threads, T.threadsSub],
  later: [T.later, T.laterSub],
  scheduled: [T.scheduled, null],
};

type SimpleKind = keyof typeof HEAD;

export function SimpleView({ view }: { view: { kind: string } }) {
  const kind: SimpleKind = view.kind in HEAD ? (view.kind as SimpleKind) : "threads";
  const saved = useStore(workspace, (s) => s.saved);
  const scheduled = useStore(workspace, (s) => s.scheduled);
  const following = useStore(workspace, (s) => s.following);
  const unread = useStore(workspace, (s) => s.unreadThreads);
  const [title, sub] = HEAD[kind];
  const items =
    kind === "later"
      ? Object.values(saved).map((x) => ({ id: x.id, text: typeof x.note === "string" ? x.note : x.id, mark: false }))
      : kind === "scheduled"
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
