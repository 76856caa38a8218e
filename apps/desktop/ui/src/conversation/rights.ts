// Who may do what with a message: channel moderation ranks, deleting, and which items the
// message menu offers.
import { has, hasAny, toPermissions } from "../model/permissions";
import type { Channel, ChannelModeration, Member, Message, Role, Uuid } from "../model/types";
import type { ById } from "../store/workspace";
import { permissionsIn } from "../store/workspace";
import { canWrite } from "./compose";
import { T } from "./texts";

export type Rank = 0 | 1 | 2 | 3;
export const RANK_BADGE: Record<Rank, string | null> = { 0: null, 1: T.rankModerator, 2: T.rankOwner, 3: T.rankAdmin };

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

export interface Deletion {
  /** May delete the message for everyone. */
  everyone: boolean;
  /** May hide it for himself (direct messages). */
  hide: boolean;
}

/** The author, a holder of MANAGE_MESSAGES, or someone ranked above the author deletes for everyone. */
export function deletionOf(s: RankInput, ch: Channel, m: Message): Deletion {
  const own = !!m.author.user_id && m.author.user_id === s.meId;
  const mine = rankOf(s, ch, s.meId);
  const everyone =
    own || has(permissionsIn(ch), "MANAGE_MESSAGES") || (mine > 0 && mine > rankOf(s, ch, m.author.user_id));
  return { everyone, hide: ch.kind === "dm" };
}

/** The confirmation's question, with the note for a thread root that keeps its replies. */
export function deletionQuestion(d: Deletion, replies: number): string {
  const base = d.everyone && d.hide ? T.deleteBoth : d.hide ? T.deleteHideOnly : T.deleteEveryoneOnly;
  return replies > 0 ? base + T.deleteKeepsReplies(replies) : base;
}

export type MenuAction =
  | "forward"
  | "reply"
  | "thread"
  | "remind"
  | "save"
  | "task"
  | "unread"
  | "copy"
  | "report"
  | "block"
  | "edit"
  | "select"
  | "delete";

export interface MenuInput extends RankInput {
  channel: Channel;
  message: Message;
  /** The row is drawn in the thread panel. */
  inThread: boolean;
  /** The message is in the user's saved items. */
  saved?: boolean;
  /** The user blocked the message's author. */
  blocked?: boolean;
}

const isOwn = (s: MenuInput) => !!s.message.author.user_id && s.message.author.user_id === s.meId;
const editable = (m: Message) =>
  !m.chat_tool && !m.forwarded_from && !(Array.isArray(m.buttons) && m.buttons.length > 0);
const byPerson = (m: Message) => !!m.author.user_id && !m.author.is_bot;
const inChannelList = (s: MenuInput) => !s.inThread && (!s.message.thread_id || !!s.message.also_in_channel);

// The menu's items in their order, each with its label and when it is shown.
const MENU: [MenuAction, (s: MenuInput) => string, (s: MenuInput) => boolean][] = [
  ["forward", () => T.forward, () => true],
  ["reply", () => T.reply, (s) => canWrite(s.channel)],
  ["thread", () => T.openThread, (s) => !s.inThread && !s.message.thread_id],
  ["remind", () => T.remindLater, () => true],
  ["save", (s) => (s.saved ? T.unsave : T.save), () => true],
  ["task", () => T.addTask, () => true],
  ["unread", () => T.markUnread, (s) => inChannelList(s) && !isOwn(s)],
  ["copy", () => T.copyText, () => true],
  ["report", () => T.report, (s) => !isOwn(s) && !s.message.deleted],
  ["block", (s) => (s.blocked ? T.unblock : T.block), (s) => !isOwn(s) && byPerson(s.message)],
  ["edit", () => T.editMessage, (s) => isOwn(s) && editable(s.message) && !s.message.deleted],
  ["select", () => T.select, (s) => s.channel.kind === "dm" && !s.inThread],
  [
    "delete",
    () => T.deleteMessage,
    (s) => !s.message.deleted && (deletionOf(s, s.channel, s.message).everyone || s.channel.kind === "dm"),
  ],
];

export function menuItems(s: MenuInput): { action: MenuAction; label: string }[] {
  return MENU.filter(([, , shown]) => shown(s)).map(([action, label]) => ({ action, label: label(s) }));
}
