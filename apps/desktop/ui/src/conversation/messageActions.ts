// What the message menu and the hover bar do.
import { api, path, text } from "../contract/api";
import { commands } from "../contract/commands";
import type { Message } from "../model/types";
import { applyEvent, forSession, invokeAndApply } from "../store/workspace";

/** Saves an edit; an unchanged or empty text changes nothing. */
export async function saveEdit(m: Message, content: string): Promise<void> {
  if (content.trim() === "" || content === m.content) return;
  await invokeAndApply("edit_message", { channelId: m.channel_id, messageId: m.id, content });
}

/** Deletes for everyone; the server's event then removes the row (a root with replies stays). */
export async function deleteForEveryone(m: Message): Promise<void> {
  await forSession(commands.delete_message({ channelId: m.channel_id, messageId: m.id }));
}

/** Hides a direct message's message for this user only; it leaves this user's list at once. */
export async function hideForMe(m: Message): Promise<void> {
  await forSession(api("POST", path`/channels/${m.channel_id}/messages/hide`, { body: { message_ids: [m.id] } }));
  applyEvent({ t: "message_delete", d: { channel_id: m.channel_id, message_id: m.id } });
}

/** Adds the user's reaction, or takes it back when he already gave it. */
export async function toggleReaction(m: Message, emoji: string, meId: string): Promise<void> {
  const mine = m.reactions?.some((r) => r.emoji === emoji && r.user_ids.includes(meId)) ?? false;
  await forSession(
    api(mine ? "DELETE" : "PUT", path`/channels/${m.channel_id}/messages/${m.id}/reactions/${text(emoji)}`),
  );
}

export const QUICK_REACTIONS = ["✅", "👍", "❤️", "🔥"] as const;
