// The conversation screens' server requests: a message's read receipts, reporting and
// forwarding it, pressing its buttons, following a thread, and a channel's managers and members.
// A change that the server answers with a record applies that record to the workspace.
import * as v from "valibot";
import { path } from "../contract/api";
import type { Message, Uuid } from "../model/types";
import { applyEvent, workspace } from "../store/workspace";
import { NOTHING, request, useRead } from "./query";
import { flag, knownOf } from "./shapes";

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
  if (answer && answer.channel_id === m.channel_id) applyEvent({ t: "ephemeral", d: answer });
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
