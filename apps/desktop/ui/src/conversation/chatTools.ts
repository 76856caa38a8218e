// Creating a poll or a ladder from the composer: the form's checks, the tool the server is
// sent, and filling the ladder's names from the conversation's members.
import { postChatTool } from "../data/conversation";
import type { Member } from "../model/types";
import { workspace } from "../store/workspace";
import { afterPost, roomKey, type Room } from "./compose";
import { PASS, LADDER_TITLE, TOOL_ERRORS } from "./texts";

export const MAX_ROWS = 12;
export const MIN_ROWS = 2;

export interface PollForm {
  title: string;
  options: string[];
  multiple: boolean;
  anonymous: boolean;
  /** The local deadline as a datetime-local field holds it, or "" for none. */
  deadline: string;
}

export interface LadderForm {
  title: string;
  players: string[];
  prizes: string[];
}

export type Tool =
  | { kind: "poll"; title: string; options: string[]; multiple: boolean; anonymous: boolean; deadline: string | null }
  | { kind: "ladder"; title: string; players: string[]; prizes: string[] };

const hasTwinIgnoringCase = (values: readonly string[]) =>
  new Set(values.map((v) => v.toLocaleLowerCase())).size !== values.length;

/** The poll to send, or the first check it fails. */
export function pollTool(f: PollForm, now: number): Tool | { error: string } {
  const title = f.title.trim();
  if (title === "") return { error: TOOL_ERRORS.noTitle };
  const options = f.options.map((o) => o.trim());
  if (options.some((o) => o === "")) return { error: TOOL_ERRORS.emptyOption };
  if (hasTwinIgnoringCase(options)) return { error: TOOL_ERRORS.sameOption };
  let deadline: string | null = null;
  if (f.deadline !== "") {
    const at = new Date(f.deadline).getTime();
    if (!Number.isFinite(at) || at <= now) return { error: TOOL_ERRORS.pastDeadline };
    deadline = new Date(at).toISOString();
  }
  return { kind: "poll", title, options, multiple: f.multiple, anonymous: f.anonymous, deadline };
}

/** The ladder to send, blank results read as a pass, or the first check it fails. */
export function ladderTool(f: LadderForm): Tool | { error: string } {
  const players = f.players.map((p) => p.trim());
  if (players.some((p) => p === "")) return { error: TOOL_ERRORS.emptyName };
  if (hasTwinIgnoringCase(players)) return { error: TOOL_ERRORS.sameName };
  const prizes = players.map((_, i) => f.prizes[i]?.trim() || PASS);
  if (new Set(prizes).size < 2) return { error: TOOL_ERRORS.oneResult };
  return { kind: "ladder", title: f.title.trim() || LADDER_TITLE, players, prizes };
}

/**
 * The ladder's names from the conversation's active human members: the display name, or
 * "@" + user name where two share one. Too many or too few is an error.
 */
export function playerNames(members: readonly Member[]): string[] | { error: string } {
  const people = members.filter((m) => !m.is_disabled && !m.user.is_bot);
  if (people.length > MAX_ROWS) return { error: TOOL_ERRORS.tooMany };
  if (people.length < MIN_ROWS) return { error: TOOL_ERRORS.tooFew };
  const uses = new Map<string, number>();
  for (const m of people) uses.set(m.user.display_name, (uses.get(m.user.display_name) ?? 0) + 1);
  return people.map((m) => ((uses.get(m.user.display_name) ?? 0) > 1 ? `@${m.user.username}` : m.user.display_name));
}

/** Posts the tool to the room, answering its reply target, which is then cleared. */
export async function postTool(room: Room, tool: Tool): Promise<void> {
  const key = roomKey(room);
  const target = workspace.get().replyTargets[key];
  await postChatTool(room.channelId, {
    tool,
    thread_id: room.threadId ?? null,
    reply_to: target?.id ?? null,
    also_in_channel: room.threadId ? (room.alsoInChannel ?? false) : false,
  });
  afterPost(room);
}
