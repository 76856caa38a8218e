// The "@ai" mention: while the assistant is enabled and no member is called "ai", the mention
// list offers it; the server then reads the conversation and answers in its thread.
import type { Candidate } from "../conversation/autocomplete";
import type { Member } from "../model/types";

export const AI_MENTION = "ai";
const DETAIL = "AI 비서에게 묻기 — 이 대화방을 읽고 주제로 답합니다 (모두가 봄)";

/** The special "@ai" candidate, or null when the assistant is off or a member holds the name. */
export function aiMentionCandidate(enabled: boolean, members: Readonly<Record<string, Member>>): Candidate | null {
  if (!enabled) return null;
  if (Object.values(members).some((m) => m.user.username.toLowerCase() === AI_MENTION)) return null;
  return { name: AI_MENTION, label: "@ai", detail: DETAIL, special: true, texts: [AI_MENTION] };
}
