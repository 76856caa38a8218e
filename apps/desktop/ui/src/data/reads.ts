// Marking conversations and threads read, and the unread items that the tray count and the
// activity view clear a few at a time.
import { path } from "../contract/api";
import type { Channel, Uuid } from "../model/types";
import { without, workspace } from "../store/workspace";
import * as v from "valibot";
import { ReadMark } from "./conversation";
import { NOTHING, request } from "./query";

export type UnreadKind = "dm" | "mention" | "thread";

export interface UnreadItem {
  kind: UnreadKind;
  channel: Channel;
  rootId?: Uuid;
  count: number;
}

/** Marks a thread read, up to `through` when given, and drops its unread marks here. */
export async function markThreadRead(channelId: Uuid, rootId: Uuid, through: Uuid | null = null): Promise<void> {
  const query = through ? { through } : null;
  await request(NOTHING, "POST", path`/channels/${channelId}/messages/${rootId}/read`, { query });
  workspace.set((s) => ({
    unreadThreads: without(s.unreadThreads, rootId),
    threadBadges: without(s.threadBadges, rootId),
  }));
}

/** Marks one conversation read through its last message, or one thread. */
export function readOne(item: UnreadItem): Promise<unknown> {
  const ch = item.channel.id;
  if (item.rootId) return markThreadRead(ch, item.rootId);
  const last = workspace.get().reads[ch]?.last_message_id;
  return last
    ? request(ReadMark, "POST", path`/channels/${ch}/read`, { body: { message_id: last, force: false } })
    : Promise.resolve();
}

/** Runs the tasks at most `width` at a time; answers how many failed. */
export async function inBatches(tasks: (() => Promise<unknown>)[], width = 6): Promise<number> {
  let failed = 0;
  let next = 0;
  const lane = async () => {
    while (next < tasks.length) {
      const task = tasks[next++]!;
      await task().catch(() => failed++);
    }
  };
  await Promise.all(Array.from({ length: Math.min(width, tasks.length) }, lane));
  return failed;
}

// ---- the counts of the tray

export const UnreadAnswer = v.looseObject({
  reads: v.nullish(v.array(v.unwrap(ReadMark)), []),
  /** Each unread thread's root: its channel and how many replies are unread. */
  thread_badges: v.nullish(v.record(v.string(), v.tuple([v.string(), v.number()]))),
});

export const fetchUnread = () => request(UnreadAnswer, "GET", "/users/@me/unread");

/** Reads the server's read states and thread badges again. */
export async function refreshUnread(): Promise<void> {
  const answer = await fetchUnread();
  workspace.set((s) => ({
    reads: { ...s.reads, ...Object.fromEntries(answer.reads.map((r) => [r.channel_id, r])) },
    ...(answer.thread_badges ? { threadBadges: answer.thread_badges } : {}),
  }));
}
