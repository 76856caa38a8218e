// Who is who in a voice room: names, rank badges and the other side of a call.
import type { Channel, Uuid } from "../model/types";
import type { WorkspaceState } from "../store/workspace";
import { RANK_BADGE, rankOf } from "../store/ranks";
import { V } from "./texts";

export function nameOf(
  s: Pick<WorkspaceState, "members">,
  userId: Uuid | null | undefined,
  unknown: string = V.unknown,
) {
  return (userId && s.members[userId]?.user.display_name) || unknown;
}

/** The person's rank badge in the channel, or null. */
export function rankBadge(s: WorkspaceState, ch: Channel | undefined, userId: Uuid): string | null {
  if (!ch) return null;
  return RANK_BADGE[rankOf({ ...s, meId: s.me?.user.id ?? null }, ch, userId)];
}

/** The other person of a one-to-one conversation. */
export function otherOf(s: WorkspaceState, ch: Channel | undefined): Uuid | null {
  const me = s.me?.user.id;
  return ch?.recipients?.find((u) => u.id !== me)?.id ?? null;
}

/** The people in a channel's room, as the server lists them, in arrival order. */
export function roomPeople(s: WorkspaceState, channelId: Uuid): Uuid[] {
  return Object.values(s.voice[channelId] ?? {})
    .sort((a, b) => (a.joined_at < b.joined_at ? -1 : a.joined_at > b.joined_at ? 1 : 0))
    .map((p) => p.user_id);
}
