import { mentionCount, type WorkspaceState } from "../store/workspace";
import { inBatches, type UnreadItem } from "../data/reads";
import { ACTIVITY as T } from "./texts";
import { errorText } from "../store/nav";

/** What the mark-all-read button (`ACTIVITY.readAll`) marks read: every channel of the user's with mentions, and every unread followed thread. */
export function activityTargets(s: WorkspaceState): UnreadItem[] {
  const out: UnreadItem[] = [];
  for (const ch of Object.values(s.channels)) {
    const n = mentionCount(s.reads[ch.id]);
    if (ch.membership && n > 0) out.push({ kind: "mention", channel: ch, count: n });
  }
  for (const root of Object.keys(s.unreadThreads)) {
    const badge = s.threadBadges[root];
    const ch = badge ? s.channels[badge[0]] : undefined;
    if (ch) out.push({ kind: "thread", channel: ch, rootId: root, count: badge?.[1] ?? 1 });
  }
  return out;
}

/** Marks the targets read six at a time; the failure text names the first error, null when all went through. */
export async function readActivity(
  targets: readonly UnreadItem[],
  read: (t: UnreadItem) => Promise<unknown>,
): Promise<string | null> {
  let first: unknown = null;
  const failed = await inBatches(
    targets.map(
      (t) => () =>
        read(t).catch((e: unknown) => {
          first ??= e;
          throw e;
        }),
    ),
  );
  return failed > 0 ? T.readFailed + errorText(first) : null;
}
