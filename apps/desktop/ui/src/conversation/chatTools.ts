// Creating a poll or a ladder from the composer: the form's checks, the tool the server is
// sent, and filling the ladder's names from the conversation's members.
import { postChatTool } from "../data/conversation";
import type { Member } from "../model/types";
import { workspace } from "../store/workspace";
import { afterPost, roomKey, type Room } from "./compose";

export const MAX_ROWS = 12;
export const MIN_ROWS = 2;
export const PASS = "통과";
export const LADDER_TITLE = "사다리타기";

export const TOOL = {
  button: "투표 · 사다리타기",
  poll: "투표",
  ladder: "사다리타기",
  pollTitle: "투표 제목",
  pollTitleHint: "예) 회식 날짜를 골라 주세요",
  options: "선택 항목",
  option: (n: number) => `항목 ${n}`,
  addOption: "＋ 항목 추가",
  remove: "삭제",
  multiple: "복수 선택",
  anonymous: "익명 투표",
  deadline: "마감 시각",
  optional: "선택 사항",
  postPoll: "투표 올리기",
  ladderTitle: "사다리 제목",
  ladderTitleHint: "예) 오늘 커피는 누가 살까요?",
  players: "참여자와 결과",
  addPlayer: "＋ 참여자 추가",
  name: "이름",
  result: "결과",
  firstPrizeHint: "예) 커피 사기",
  loadMembers: "대화방 인원 불러오기",
  ladderHint: "결과는 무작위로 섞습니다. 빈칸은 ‘통과’가 됩니다.",
  postLadder: "사다리 만들기",
  posting: "게시 중…",
  count: (n: number) => `${n} / ${MAX_ROWS}`,
  cancel: "취소",
} as const;

export const TOOL_ERRORS = {
  noTitle: "투표 제목을 입력하세요.",
  emptyName: "참여자 이름을 모두 입력하세요.",
  emptyOption: "선택 항목을 모두 입력하세요.",
  sameName: "참여자 이름을 구분해 주세요.",
  sameOption: "중복된 항목이 있습니다.",
  pastDeadline: "미래의 마감 시각을 선택하세요.",
  oneResult: "서로 다른 결과를 두 가지 이상 입력하세요. 빈칸은 통과입니다.",
  tooMany: "참여자가 12명을 넘습니다. 참여할 사람을 직접 입력하세요.",
  tooFew: "두 명 이상의 이름을 직접 입력하세요.",
} as const;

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
