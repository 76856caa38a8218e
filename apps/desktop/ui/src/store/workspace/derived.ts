// Values every view derives from the workspace: permissions, presence, unread arithmetic.
import { ALL_PERMISSIONS, has, toPermissions } from "../../model/permissions";
import type { Channel, Member, ReadState, Uuid } from "../../model/types";
import type { ById, WorkspaceState } from "./state";

export function myPermissions(s: Pick<WorkspaceState, "me">): bigint {
  return s.me ? toPermissions(s.me.permissions) : 0n;
}

/**
 * What the signed-in user may do in a channel: the channel's own set, or every permission
 * for an administrator, whom no channel setting binds.
 */
export function channelPermissions(
  s: Pick<WorkspaceState, "me">,
  ch: Pick<Channel, "my_permissions"> | undefined,
): bigint {
  return has(myPermissions(s), "ADMINISTRATOR") ? ALL_PERMISSIONS : toPermissions(ch?.my_permissions);
}

export type Presence = "active" | "away" | "dnd" | "offline";

export function presenceOf(m: Member, now: number): Presence | null {
  if (m.user.is_bot) return null;
  if (!m.online) return "offline";
  const dnd = m.profile.dnd_until ? Date.parse(m.profile.dnd_until) : NaN;
  if (!Number.isNaN(dnd) && dnd > now) return "dnd";
  if (m.auto_away || m.profile.away) return "away";
  return "active";
}

export function isUnread(r: ReadState | undefined): boolean {
  if (!r || r.unread_count === 0 || !r.last_message_id) return false;
  return !r.last_read_id || r.last_message_id > r.last_read_id;
}

export function mentionCount(r: ReadState | undefined): number {
  return r && isUnread(r) ? Math.min(r.mention_count, r.unread_count ?? Infinity) : 0;
}

export function dmCount(r: ReadState | undefined): number {
  if (!r || !isUnread(r)) return 0;
  return typeof r.unread_count === "number" ? r.unread_count : Math.max(1, r.mention_count);
}

/** A direct message is listed only while its last message is newer than where it was hidden. */
export function dmListed(channelId: Uuid, s: Pick<WorkspaceState, "reads">, hidden: ById<Uuid>): boolean {
  const upTo = hidden[channelId];
  if (!upTo) return true;
  const last = s.reads[channelId]?.last_message_id;
  return !!last && last > upTo;
}

export function trayTotal(s: WorkspaceState, hidden: ById<Uuid>): number {
  const qualifies = (id: Uuid) => {
    const ch = s.channels[id];
    if (!ch?.membership || ch.membership.muted) return false;
    return ch.kind !== "dm" || dmListed(id, s, hidden);
  };
  let total = 0;
  for (const ch of Object.values(s.channels)) {
    if (!qualifies(ch.id)) continue;
    total += ch.kind === "dm" ? dmCount(s.reads[ch.id]) : mentionCount(s.reads[ch.id]);
  }
  for (const root of Object.keys(s.unreadThreads)) {
    const badge = s.threadBadges[root];
    if (badge && qualifies(badge[0])) total += badge[1];
  }
  return total;
}

export function firstTextChannel(channels: ById<Channel>): Uuid | null {
  const mine = Object.values(channels)
    .filter((c) => c.kind === "text" && c.membership)
    .sort((a, b) => a.position - b.position || a.name.localeCompare(b.name, "ko"));
  return mine[0]?.id ?? null;
}

/**
 * How many other members are online, or null before the server has said who is. It walks every
 * member, so a view counts again only when `members` or the signed-in user changes.
 */
export function onlineOthers(s: Pick<WorkspaceState, "members" | "me" | "onlineDevices">): number | null {
  if (s.onlineDevices === null) return null;
  const me = s.me?.user.id;
  let n = 0;
  for (const m of Object.values(s.members)) if (m.online && m.user.id !== me) n++;
  return n;
}
