// The threads the user follows: read from the server as their root messages, shown with the
// newest activity first and marked while they hold replies the user has not read.
import { fetchFollowedThreads } from "../data/work";
import type { Message, Uuid } from "../model/types";

export const THREADS = {
  loading: "불러오는 중…",
  none: "아직 따라가는 주제 대화가 없습니다.",
  howTo:
    "메시지의 메뉴에서 '주제 대화 열기'를 눌러 답글을 남기면 주제 대화가 시작되고, 글을 남기거나 '이 주제 새 글 알림 받기'를 켠 주제 대화가 여기에 모입니다.",
  fresh: "새 글",
  count: (n: number) => `글 ${n}개`,
  lastReply: (when: string) => `마지막 글 ${when}`,
  deletedRoot: "삭제된 메시지입니다",
} as const;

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
