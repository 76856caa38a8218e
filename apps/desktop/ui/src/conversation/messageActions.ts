// What the message menu and the hover bar do.
import { path } from "../contract/api";
import { commands } from "../contract/commands";
import { batches } from "../data/channels";
import type { Item } from "../model/events";
import {
  addMessageTask,
  hideChannelMessages,
  ReadMark,
  removeSavedItem,
  SavedItem,
  setUserBlocked,
} from "../data/conversation";
import { request } from "../data/query";
import type { Message, Uuid } from "../model/types";
import {
  applyEvent,
  blockedStore,
  forSession,
  holdReadMark,
  invokeAndApply,
  without,
  workspace,
} from "../store/workspace";
import { REMINDER_LABELS } from "./texts";

/** Saves an edit; an unchanged or empty text changes nothing. */
export async function saveEdit(m: Message, content: string): Promise<void> {
  if (content.trim() === "" || content === m.content) return;
  await invokeAndApply("edit_message", { channelId: m.channel_id, messageId: m.id, content });
}

/** Deletes for everyone; the server's event then removes the row (a root with replies stays). */
export async function deleteForEveryone(m: Message): Promise<void> {
  await forSession(commands.delete_message({ channelId: m.channel_id, messageId: m.id }));
}

export const HIDE_BATCH = 100;

/**
 * Hides direct-message messages for this user only, a hundred per request; each batch leaves
 * this user's list once the server took it.
 */
export async function hideMessages(channelId: Uuid, ids: readonly Uuid[]): Promise<void> {
  for (const message_ids of batches(ids, HIDE_BATCH)) {
    await hideChannelMessages(channelId, message_ids);
    for (const message_id of message_ids) applyEvent({ t: "message_delete", d: { channel_id: channelId, message_id } });
  }
}

export function hideForMe(m: Message): Promise<void> {
  return hideMessages(m.channel_id, [m.id]);
}

export { toggleReaction } from "./reactions";

/** The user's saved item for a message, if any. */
export function savedItemOf(saved: Record<Uuid, Item>, messageId: Uuid): Item | undefined {
  return Object.values(saved).find((x) => x.message_id === messageId);
}

/** Saves the message, or with a time sets its reminder (saving it first when needed). */
export async function saveMessage(m: Message, remindAt: Date | null = null): Promise<void> {
  const have = savedItemOf(workspace.get().saved, m.id);
  const remind_at = remindAt ? remindAt.toISOString() : null;
  const item = have
    ? await request(SavedItem, "PATCH", path`/users/@me/saved/${have.id}`, { body: { remind_at } })
    : await request(SavedItem, "POST", "/users/@me/saved", {
        body: { message_id: m.id, channel_id: m.channel_id, remind_at },
      });
  if (item) applyEvent({ t: "saved_upsert", d: item });
}

export async function unsaveMessage(m: Message): Promise<void> {
  const have = savedItemOf(workspace.get().saved, m.id);
  if (!have) return;
  await removeSavedItem(have.id);
  applyEvent({ t: "saved_remove", d: { id: have.id } });
}

/** An inbox task that points at the message. */
export async function addTaskFor(m: Message): Promise<void> {
  await addMessageTask(m);
}

/**
 * Moves the channel's read mark back to this message. The list stops marking the channel
 * read on its own until the user opens it again, or the mark would come straight back.
 */
export async function markUnreadAt(m: Message): Promise<void> {
  holdReadMark(m.channel_id);
  const answer = await request(ReadMark, "POST", path`/channels/${m.channel_id}/read`, {
    body: { message_id: m.id, force: true },
  });
  if (answer?.channel_id === m.channel_id) workspace.set((s) => ({ reads: { ...s.reads, [m.channel_id]: answer } }));
}

/** Blocks or unblocks a person. */
export async function setBlocked(userId: Uuid, on: boolean): Promise<void> {
  await setUserBlocked(userId, on);
  blockedStore.set((s) => ({ users: on ? { ...s.users, [userId]: true as const } : without(s.users, userId) }));
}

export type ReminderPreset = "20m" | "1h" | "3h" | "tomorrow" | "nextMonday";

export const REMINDER_PRESETS = Object.entries(REMINDER_LABELS) as [ReminderPreset, string][];

/** When a reminder preset falls, in local time. */
export function reminderTime(preset: ReminderPreset, now: Date): Date {
  const minutes = { "20m": 20, "1h": 60, "3h": 180 } as const;
  if (preset in minutes) return new Date(now.getTime() + minutes[preset as keyof typeof minutes] * 60_000);
  // Monday of the next week: from Sunday that is tomorrow, from Monday a week on
  const days = preset === "tomorrow" ? 1 : (8 - now.getDay()) % 7 || 7;
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + days, 9, 0, 0, 0);
}
