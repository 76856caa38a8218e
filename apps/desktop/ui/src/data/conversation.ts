// The conversation screens' server requests: a message's read receipts, reporting and
// forwarding it, pressing its buttons, following a thread, a channel's managers and members,
// polls and ladders, attachments kept longer, posting, and the message menu.
// A change that the server answers with a record applies that record to the workspace.
import * as v from "valibot";
import { path, text as segment } from "../contract/api";
import type { Message, Uuid } from "../model/types";
import { applyEvent, workspace } from "../store/workspace";
import { NOTHING, request, useRead } from "./query";
import { count, flag, knownOf, record, text } from "./shapes";

// ---- read receipts

const hasUser = (r: Record<string, unknown>) => typeof r.user_id === "string";
const ReceiptList = knownOf(
  v.pipe(
    v.looseObject({ user_id: v.string(), read: flag }),
    v.transform((r) => ({ userId: r.user_id, read: r.read })),
  ),
  hasUser,
);

/** A message's receipts: a list, or a record holding it as "receipts"; entries without a person are left out. */
export const Receipts = v.union([
  ReceiptList,
  v.pipe(
    v.looseObject({ receipts: ReceiptList }),
    v.transform((a) => a.receipts),
  ),
]);
export type Receipt = v.InferOutput<typeof ReceiptList>[number];

type MessageRef = Pick<Message, "id" | "channel_id">;

export const fetchReceipts = (m: MessageRef) =>
  request(Receipts, "GET", path`/channels/${m.channel_id}/messages/${m.id}/receipts`);

export const RECEIPTS_POLL_MS = 5000;

/** The receipts of a message, read now and every 5 seconds while the window shows. */
export const useReceipts = (m: MessageRef) =>
  useRead(["conversation", "receipts", m.channel_id, m.id], () => fetchReceipts(m), { pollMs: RECEIPTS_POLL_MS });

// ---- changes of a message

const ReportAnswer = v.nullish(v.looseObject({ duplicate: flag }), { duplicate: false });

/** Reports the version of the message the user read; answers whether it had been reported already. */
export async function reportMessage(m: Message, reason: string, details: string): Promise<boolean> {
  const a = await request(ReportAnswer, "POST", path`/channels/${m.channel_id}/messages/${m.id}/reports`, {
    body: { reason, details, edited_at: m.edited_at ?? null },
  });
  return a.duplicate;
}

/** Forwards the version of the message the user read into a channel. */
export async function forwardMessage(m: Message, channelId: Uuid, includeFiles: boolean): Promise<void> {
  await request(NOTHING, "POST", path`/channels/${m.channel_id}/messages/${m.id}/forward`, {
    body: { channel_id: channelId, edited_at: m.edited_at ?? null, include_files: includeFiles },
  });
}

/** A message record: what every message view reads of it is checked, the rest is read where it is shown. */
export const MessageRecord = v.looseObject({
  id: v.string(),
  channel_id: v.string(),
  author: v.looseObject({
    user_id: v.nullish(v.string()),
    webhook_id: v.nullish(v.string()),
    name: v.string(),
    avatar_url: v.nullish(v.string()),
    is_bot: v.boolean(),
  }),
  content: v.string(),
  created_at: v.string(),
});

/** A message the server answers for this user alone; nothing when the action answers nothing. */
const Ephemeral = v.nullish(MessageRecord);

/** Reports a pressed button; an answer meant for this user alone joins the conversation. */
export async function reportPress(m: Message, actionId: string): Promise<void> {
  const answer = await request(Ephemeral, "POST", "/interactions", {
    body: { message_id: m.id, action_id: actionId },
  });
  showEphemeral(answer, m.channel_id);
}

/** An answer message meant for this user alone joins the conversation it answers in. */
function showEphemeral(answer: v.InferOutput<typeof Ephemeral>, channelId: Uuid): void {
  if (answer && answer.channel_id === channelId) applyEvent({ t: "ephemeral", d: answer });
}

// ---- threads and channels

/** Follows a thread (its new replies notify) or stops following it. */
export async function setFollowing(channelId: Uuid, rootId: Uuid, on: boolean): Promise<void> {
  await request(NOTHING, on ? "PUT" : "DELETE", path`/channels/${channelId}/messages/${rootId}/follow`);
  workspace.set((s) => ({ following: { ...s.following, [rootId]: on } }));
}

const Moderation = v.nullish(v.looseObject({ channel_id: v.string() }));

/** Removes a person from the channel's managers; the answer is the channel's moderation record. */
export async function releaseManager(channelId: Uuid, userId: Uuid): Promise<void> {
  const answer = await request(Moderation, "DELETE", path`/channels/${channelId}/moderators/${userId}`);
  if (answer?.channel_id === channelId) applyEvent({ t: "channel_moderation", d: answer });
}

/** Removes a member from the channel; the panel's list drops them at once. */
export async function removeMember(channelId: Uuid, userId: Uuid): Promise<void> {
  await request(NOTHING, "DELETE", path`/channels/${channelId}/members/${userId}`);
  workspace.set((s) => {
    const ids = s.channelMembers[channelId];
    return ids ? { channelMembers: { ...s.channelMembers, [channelId]: ids.filter((id) => id !== userId) } } : {};
  });
}

// ---- the message menu's records

/** A saved message as the server records it; the saved list reads the rest where it shows it. */
export const SavedItem = v.nullish(v.looseObject({ id: v.string() }));

/** A channel's read mark. */
export const ReadMark = v.nullish(
  v.looseObject({
    channel_id: v.string(),
    last_message_id: v.nullable(v.string()),
    last_read_id: v.nullable(v.string()),
    mention_count: v.number(),
    unread_count: v.optional(v.number()),
  }),
);

// ---- polls and ladders

const Voter = v.union([v.string(), v.looseObject({ user_id: v.string() })]);

/**
 * A poll's ballot: the poll with this user's choices and each option's voters, or the poll record
 * alone (closing answers so); the poll itself is read by the poll module, leniently.
 */
export const BallotAnswer = v.nullish(
  v.pipe(
    record,
    v.looseObject({
      poll: v.nullish(record),
      my_choices: v.optional(v.array(v.number())),
      voters: v.optional(v.array(v.array(Voter))),
    }),
  ),
  {},
);

const pollPath = (m: MessageRef) => path`/channels/${m.channel_id}/messages/${m.id}/poll`;

export const fetchBallot = (m: MessageRef) => request(BallotAnswer, "GET", pollPath(m));
export const sendVote = (m: MessageRef, choices: number[]) =>
  request(BallotAnswer, "PUT", pollPath(m), { body: { choices } });
export const closeBallot = (m: MessageRef) =>
  request(BallotAnswer, "POST", path`/channels/${m.channel_id}/messages/${m.id}/poll/close`);

/** Where a ladder's player ends and the prize there; no answer is no result. */
export const LadderAnswer = v.nullable(v.looseObject({ slot: v.number(), prize: text }));

export const fetchLadderResult = (m: MessageRef, player: number) =>
  request(LadderAnswer, "GET", path`/channels/${m.channel_id}/messages/${m.id}/ladder/${segment(String(player))}`);

// ---- attachments

const RetentionRecord = v.looseObject({ expires_at: v.string(), extensions: count });

/** An attachment's keeping time: the record, or a record holding it as "retention"; none keeps the old one. */
export const RetentionAnswer = v.nullable(
  v.union([
    RetentionRecord,
    v.pipe(
      v.looseObject({ retention: RetentionRecord }),
      v.transform((a) => a.retention),
    ),
  ]),
);

/** Asks the server to keep an attachment longer, saying how many extensions the user saw. */
export const extendAttachment = (attachmentId: Uuid, extensions: number) =>
  request(RetentionAnswer, "POST", path`/attachments/${attachmentId}/extend`, { body: { extensions } });

// ---- sending

/** Where a post goes and what it answers: the thread and its copy in the channel, the reply target. */
export interface PostPlace {
  thread_id: Uuid | null;
  also_in_channel: boolean;
  reply_to?: Uuid | null;
}

/** Posts a message; the server's event brings it into the conversation. */
export const postMessage = (channelId: Uuid, body: PostPlace & { content: string; attachment_ids: Uuid[] }) =>
  request(NOTHING, "POST", path`/channels/${channelId}/messages`, { body });

/** Posts a poll or a ladder; the server's event brings its message. */
export const postChatTool = (channelId: Uuid, body: PostPlace & { tool: unknown }) =>
  request(NOTHING, "POST", path`/channels/${channelId}/chat-tools`, { body });

/** Runs a slash command; an answer message meant for this user alone joins the conversation. */
export async function runSlashCommand(
  channelId: Uuid,
  body: { command: string; text: string; thread_id: Uuid | null; tz_offset_minutes: number },
): Promise<void> {
  showEphemeral(await request(Ephemeral, "POST", path`/channels/${channelId}/commands`, { body }), channelId);
}

// ---- the message menu's changes

/** Hides messages of the channel for this user alone. */
export const hideChannelMessages = (channelId: Uuid, messageIds: Uuid[]) =>
  request(NOTHING, "POST", path`/channels/${channelId}/messages/hide`, { body: { message_ids: messageIds } });

export const removeSavedItem = (itemId: Uuid) => request(NOTHING, "DELETE", path`/users/@me/saved/${itemId}`);

/** An inbox task that points at the message. */
export const addMessageTask = (m: MessageRef) =>
  request(NOTHING, "POST", "/gtd/tasks", {
    body: { title: "", status: "inbox", channel_id: m.channel_id, message_id: m.id },
  });

export const setUserBlocked = (userId: Uuid, on: boolean) =>
  request(NOTHING, on ? "PUT" : "DELETE", path`/users/@me/blocks/${userId}`);

/** Gives this user's reaction to the message, or takes it back. */
export const setReaction = (m: MessageRef, emoji: string, on: boolean) =>
  request(NOTHING, on ? "PUT" : "DELETE", path`/channels/${m.channel_id}/messages/${m.id}/reactions/${segment(emoji)}`);
