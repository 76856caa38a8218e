// A person's moderation rank in a channel, from the workspace's roles and the channel's own
// owner and moderators.
import { has, hasAny, toPermissions } from "../model/permissions";
import type { Channel, ChannelModeration, Member, Role, Uuid } from "../model/types";
import { RANKS } from "./texts";
import type { ById, WorkspaceState } from "./workspace";
import { permissionsIn } from "./workspace";

export type Rank = 0 | 1 | 2 | 3;
/** The badge each rank shows beside a name. */
export const RANK_BADGE: Record<Rank, string | null> = { 0: null, 1: RANKS.moderator, 2: RANKS.owner, 3: RANKS.admin };

export interface RankInput {
  meId: Uuid | null;
  members: ById<Member>;
  roles: ById<Role>;
  channelMod: ById<ChannelModeration>;
}

const CHANNEL_ADMIN = ["ADMINISTRATOR", "MANAGE_CHANNELS"];

/**
 * A person's rank in a channel: 3 for a channel administrator, 2 for its owner, 1 for a
 * moderator, else 0; direct messages have no ranks. The user's own administration follows
 * from the channel's permissions, another member's from their roles and the default role.
 */
export function rankOf(s: RankInput, ch: Channel, userId: Uuid | null | undefined): Rank {
  if (ch.kind === "dm" || !userId) return 0;
  if (userId === s.meId) {
    if (has(permissionsIn(ch), "MANAGE_CHANNELS")) return 3;
  } else {
    const own = s.members[userId]?.role_ids ?? [];
    const roles = Object.values(s.roles).filter((r) => r.is_default || own.includes(r.id));
    if (roles.some((r) => hasAny(toPermissions(r.permissions), CHANNEL_ADMIN))) return 3;
  }
  const mod = s.channelMod[ch.id] as { owner_id?: unknown; moderators?: unknown } | undefined;
  if (mod?.owner_id === userId) return 2;
  if (Array.isArray(mod?.moderators) && mod.moderators.includes(userId)) return 1;
  return 0;
}

/** Whether the user moderates the channel: its owner, one of its moderators or a channel manager. */
export function moderates(s: WorkspaceState, ch: Channel | undefined): boolean {
  const me = s.me?.user.id ?? null;
  return !!ch && ch.kind !== "dm" && rankOf({ ...s, meId: me }, ch, me) > 0;
}

export interface ModerationRights {
  /** Blocking the microphone or camera and removing from the room. */
  voice: boolean;
  /** Adding or removing the person as the channel's moderator. */
  appoint: boolean;
}

const NO_RIGHTS: ModerationRights = { voice: false, appoint: false };
const OWNER = 2;

/** What the user may do to another person in a channel, by their ranks there. */
export function moderationRights(s: WorkspaceState, ch: Channel | undefined, userId: Uuid): ModerationRights {
  const me = s.me?.user.id ?? null;
  if (!ch || ch.kind === "dm" || !me || userId === me) return NO_RIGHTS;
  const ranks = { ...s, meId: me };
  const mine = rankOf(ranks, ch, me);
  const theirs = rankOf(ranks, ch, userId);
  return { voice: ch.kind === "voice" && mine > 0 && mine > theirs, appoint: mine >= OWNER && theirs < OWNER };
}

/** Whether the person is one of the channel's moderators. */
export function isModerator(s: WorkspaceState, channelId: Uuid, userId: Uuid): boolean {
  const mods = (s.channelMod[channelId] as { moderators?: unknown } | undefined)?.moderators;
  return Array.isArray(mods) && mods.includes(userId);
}
