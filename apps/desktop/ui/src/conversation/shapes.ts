// Answers whose shape the server chooses, read in either of their forms.
import type { Message, Uuid } from "../model/types";

/** A channel's member list as the server answers it: user ids, or objects with "user_id". */
export function memberIds(answer: unknown): Uuid[] {
  const list = Array.isArray(answer) ? answer : [];
  const ids: Uuid[] = [];
  for (const x of list) {
    const id = typeof x === "string" ? x : (x as { user_id?: unknown } | null)?.user_id;
    if (typeof id === "string") ids.push(id);
  }
  return ids;
}

/** A thread as the server answers it: the messages, or an object holding them as "messages". */
export function threadMessages(answer: unknown): Message[] {
  const list = Array.isArray(answer) ? answer : (answer as { messages?: unknown } | null)?.messages;
  return Array.isArray(list) ? (list as Message[]) : [];
}
