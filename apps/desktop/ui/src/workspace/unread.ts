// The unread dialog's items: what the tray badge counts, one line per conversation or thread.
import type { Channel, Uuid } from "../model/types";
import { dmCount, dmListed, mentionCount, type ById, type WorkspaceState } from "../store/workspace";
import type { UnreadItem } from "../data/reads";

/** The items behind the tray count: direct messages, channel mentions and unread followed threads. */
export function unreadItems(s: WorkspaceState, hidden: ById<Uuid>): UnreadItem[] {
  const counts = (ch: Channel | undefined): ch is Channel =>
    !!ch?.membership && !ch.membership.muted && (ch.kind !== "dm" || dmListed(ch.id, s, hidden));
  const out: UnreadItem[] = [];
  for (const ch of Object.values(s.channels)) {
    if (!counts(ch)) continue;
    const n = ch.kind === "dm" ? dmCount(s.reads[ch.id]) : mentionCount(s.reads[ch.id]);
    if (n > 0) out.push({ kind: ch.kind === "dm" ? "dm" : "mention", channel: ch, count: n });
  }
  for (const root of Object.keys(s.unreadThreads)) {
    const badge = s.threadBadges[root];
    const ch = badge ? s.channels[badge[0]] : undefined;
    if (badge && counts(ch) && badge[1] > 0) out.push({ kind: "thread", channel: ch, rootId: root, count: badge[1] });
  }
  return out;
}
