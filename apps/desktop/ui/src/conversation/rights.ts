// Who may do what with a message: deleting, and which items the message menu offers.
import { has } from "../model/permissions";
import type { Channel, Message } from "../model/types";
import { rankOf, type RankInput } from "../store/ranks";
import { canWrite, permissionsIn } from "../store/workspace";
import { T } from "./texts";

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
