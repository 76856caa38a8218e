// Who may write where, what the composer says, and the sending of text.
import { commands } from "../contract/commands";
import { runSlashCommand } from "../data/conversation";
import type { Channel, Message, Uuid } from "../model/types";
import { canWrite, canWriteInThread, env, loadHistory, without, workspace } from "../store/workspace";
import { noteUse } from "../store/folders";
import { LINES, T } from "./texts";

/** The composer's placeholder for a channel (or a thread in it), given the title it goes by. */
export function placeholderFor(ch: Channel, title: string, inThread = false): string {
  if (!ch.membership) return T.notJoined;
  if (inThread) return canWriteInThread(ch) ? T.inThread : T.noThreadPermission;
  if (!canWrite(ch)) return T.noPermission;
  const label = ch.kind === "dm" ? title : ch.kind === "voice" ? LINES.voiceChat(ch.name) : `#${ch.name}`;
  return label + T.sendSuffix;
}

export function setReplyTarget(room: Uuid, target: Message | null): void {
  const s = workspace.get();
  workspace.set({ replyTargets: target ? { ...s.replyTargets, [room]: target } : without(s.replyTargets, room) });
}

/** Where a composer posts: a channel, or a thread of it (optionally also shown in the channel). */
export interface Room {
  channelId: Uuid;
  threadId?: Uuid | null;
  alsoInChannel?: boolean;
}

/** The key of a room's reply target: the thread root inside a thread, else the channel. */
export const roomKey = (r: Room) => r.threadId ?? r.channelId;

/**
 * What follows a post: the room's reply target clears, and a channel list that is detached
 * from the newest messages gives way to the newest page, where the post shows.
 */
export function afterPost(room: Room): void {
  setReplyTarget(roomKey(room), null);
  const shown = !room.threadId || room.alsoInChannel;
  if (shown && workspace.get().detached[room.channelId]) void loadHistory(room.channelId, false);
}

/**
 * Sends the composer's text to a room, answering the room's reply target, which is then
 * cleared. Blank text is not sent ("blank"); a reply to a message deleted since is refused.
 */
export async function sendText(room: Room, text: string): Promise<"blank" | null> {
  if (text.trim() === "") return "blank";
  const key = roomKey(room);
  const target = workspace.get().replyTargets[key];
  const command = target ? null : slashCommandOf(text);
  if (command) {
    await runCommand(room, command.name, command.text);
    return null;
  }
  if (target?.deleted) throw new Error(T.replyDeleted);
  await commands.send_message({
    channelId: room.channelId,
    content: text,
    replyTo: target?.id ?? null,
    threadId: room.threadId ?? null,
    alsoInChannel: room.threadId ? (room.alsoInChannel ?? false) : false,
  });
  afterPost(room);
  noteUse(room.channelId);
  return null;
}

/**
 * The draft once `sent` went: what the user typed meanwhile stays. A draft that still starts
 * with the sent text loses that part (and the blank after it); one changed inside it is kept
 * whole, since nothing of it may be lost.
 */
export function unsentRest(draft: string, sent: string): string {
  return draft.startsWith(sent) ? draft.slice(sent.length).trimStart() : draft;
}

/** "/name rest" outside a reply is a slash command: its name and the text after it. */
export function slashCommandOf(text: string): { name: string; text: string } | null {
  const m = /^\/([^\s/]+)(?:\s+([\s\S]*))?$/.exec(text.trim());
  return m ? { name: m[1]!, text: (m[2] ?? "").trim() } : null;
}

/** Runs a slash command in the room; an answer message shows to this user only. */
async function runCommand(room: Room, command: string, text: string): Promise<void> {
  await runSlashCommand(room.channelId, {
    command,
    text,
    thread_id: room.threadId ?? null,
    // minutes to add to local time to reach UTC (−540 in Korea)
    tz_offset_minutes: new Date(env.now()).getTimezoneOffset(),
  });
}
