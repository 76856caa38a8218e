// Who may write where, what the composer says, and the sending of text.
import { commands } from "../contract/commands";
import { has, toPermissions } from "../model/permissions";
import type { Channel, Message, Uuid } from "../model/types";
import { without, workspace } from "../store/workspace";
import { T } from "./texts";

export const canWrite = (ch: Channel) => !!ch.membership && has(toPermissions(ch.my_permissions), "SEND_MESSAGES");

/** The composer's placeholder for a channel, given the title it goes by. */
export function placeholderFor(ch: Channel, title: string): string {
  if (!ch.membership) return T.notJoined;
  if (!canWrite(ch)) return T.noPermission;
  const label = ch.kind === "dm" ? title : ch.kind === "voice" ? `${ch.name} 채팅` : `#${ch.name}`;
  return label + T.sendSuffix;
}

export function setReplyTarget(room: Uuid, target: Message | null): void {
  const s = workspace.get();
  workspace.set({ replyTargets: target ? { ...s.replyTargets, [room]: target } : without(s.replyTargets, room) });
}

/**
 * Sends the composer's text to a channel, answering the room's reply target, which is then
 * cleared. Blank text is not sent ("blank"); a reply to a message deleted since is refused.
 */
export async function sendText(channelId: Uuid, text: string): Promise<"blank" | null> {
  if (text.trim() === "") return "blank";
  const target = workspace.get().replyTargets[channelId];
  if (target?.deleted) throw new Error(T.replyDeleted);
  await commands.send_message({
    channelId,
    content: text,
    replyTo: target?.id ?? null,
    threadId: null,
    alsoInChannel: false,
  });
  setReplyTarget(channelId, null);
  return null;
}
