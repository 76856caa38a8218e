// The members panel's list: who is in a conversation, found by name, in presence order.
import type { Channel, Member, Role, Uuid } from "../model/types";
import { presenceOf, type ById } from "../store/workspace";

const collator = new Intl.Collator("ko");

/** Who a conversation lists: a direct message's participants, else the loaded channel members. */
export function participants(ch: Channel, loaded: readonly Uuid[] | undefined, meId: Uuid | null): Uuid[] {
  if (ch.kind !== "dm") return [...(loaded ?? [])];
  const ids = (ch.recipients ?? []).map((u) => u.id);
  return meId && !ids.includes(meId) ? [meId, ...ids] : ids;
}

const GROUP = { active: 0, dnd: 0, away: 1, offline: 2 } as const;

/**
 * The rows of the members panel: enabled members whose display or user name holds the
 * query, active first, then away, then offline, then bots, each group by name.
 */
export function memberRows(members: ById<Member>, ids: readonly Uuid[], query: string, now: number): Member[] {
  const q = query.trim().toLowerCase();
  const group = (m: Member) => {
    const p = presenceOf(m, now);
    return p === null ? 3 : GROUP[p];
  };
  return ids
    .map((id) => members[id])
    .filter((m): m is Member => !!m && !m.is_disabled)
    .filter((m) => q === "" || [m.user.display_name, m.user.username].some((t) => t.toLowerCase().includes(q)))
    .map((m) => ({ m, g: group(m) }))
    .sort((a, b) => a.g - b.g || collator.compare(a.m.user.display_name, b.m.user.display_name))
    .map((x) => x.m);
}

/** The colour of a member's name: that of his highest-placed role that has one. */
export function roleColour(m: Member, roles: ById<Role>): string | null {
  let best: Role | null = null;
  for (const id of m.role_ids) {
    const r = roles[id];
    if (r && r.color !== null && r.color !== 0 && (!best || r.position > best.position)) best = r;
  }
  return best ? "#" + best.color!.toString(16).padStart(6, "0") : null;
}
