import { useEffect, useMemo, useState } from "react";
import type { Message } from "../model/types";
import { ErrorLine } from "../ui/ErrorLine";
import { useStore } from "../store/store";
import { env, openThread, workspace } from "../store/workspace";
import { errorText } from "../store/nav";
import { relativeTime } from "../ui/relativeTime";
import { useSourceName } from "./TaskDialog";
import { followedThreads, loadFollowedThreads } from "./threads";
import { THREADS } from "./texts";
import { SIMPLE } from "./texts";

// The followed threads; the list is read again whenever a thread is followed or left and
// after a reconnection, while the new-reply marks (`THREADS.fresh`) follow the store's unread threads as they change.

function ThreadRow({ root, unread }: { root: Message; unread: boolean }) {
  const room = useSourceName(root.channel_id);
  const replies = root.thread?.reply_count ?? 0;
  const last = root.thread?.last_reply_at;
  const text = root.deleted ? THREADS.deletedRoot : root.content.split("\n", 1)[0];
  return (
    <li data-testid="thread-row" data-thread-id={root.id}>
      <button type="button" className="link" onClick={() => void openThread(root.channel_id, root.id)}>
        <span className="qm-hint">{room}</span> <b>{root.author.name}</b> <span>{text}</span>
      </button>
      <span className="qm-hint">
        {THREADS.count(replies)}
        {last && ` · ${THREADS.lastReply(relativeTime(last, env.now()))}`}
      </span>
      {unread && <span className="qm-tag">{THREADS.fresh}</span>}
    </li>
  );
}

export function ThreadsView() {
  const following = useStore(workspace, (s) => s.following);
  const unread = useStore(workspace, (s) => s.unreadThreads);
  const conn = useStore(workspace, (s) => s.conn);
  const [roots, setRoots] = useState<Message[] | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (conn !== "connected") return;
    let live = true;
    loadFollowedThreads().then(
      (got) => {
        if (!live) return;
        setRoots(got);
        setError(null);
      },
      (e: unknown) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [following, conn]);

  const rows = useMemo(() => followedThreads(roots ?? [], following, unread), [roots, following, unread]);
  return (
    <section className="qm-view" aria-label={SIMPLE.threads}>
      <header className="qm-view-head">
        <h1>{SIMPLE.threads}</h1>
        <p>{SIMPLE.threadsSub}</p>
      </header>
      <ErrorLine text={error} />
      {roots === null && !error && <p className="qm-hint">{THREADS.loading}</p>}
      {roots !== null && rows.length === 0 && (
        <div className="qm-empty">
          <p>{THREADS.none}</p>
          <p className="qm-hint">{THREADS.howTo}</p>
        </div>
      )}
      <ul className="qm-list">
        {rows.map((r) => (
          <ThreadRow key={r.root.id} root={r.root} unread={r.unread} />
        ))}
      </ul>
    </section>
  );
}
