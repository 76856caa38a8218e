// The threads the user follows: read from the server as their root messages, shown with the
// newest activity first and marked while they hold replies the user has not read.
import { fetchFollowedThreads } from "../data/work";
import type { Message, Uuid } from "../model/types";

export interface FollowedThread {
  root: Message;
  unread: boolean;
}

/** The followed threads' root messages, each carrying its thread summary. */
export async function loadFollowedThreads(): Promise<Message[]> {
  return fetchFollowedThreads();
}

const lastActivity = (m: Message) => Date.parse(m.thread?.last_reply_at ?? m.created_at) || 0;

/**
 * The rows of the view: threads unfollowed since the list was read are left out, the unread
 * ones are marked, the most recently active come first.
 */
export function followedThreads(
  roots: readonly Message[],
  following: Record<Uuid, boolean>,
  unread: Record<Uuid, true>,
): FollowedThread[] {
  return roots
    .filter((m) => following[m.id] !== false)
    .map((root) => ({ root, unread: unread[root.id] === true }))
    .sort((a, b) => lastActivity(b.root) - lastActivity(a.root) || a.root.id.localeCompare(b.root.id));
}
