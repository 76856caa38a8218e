// Polls carried by messages: which version is shown, whether it is closed, its summary and
// bars, and the ballot as the server answers it.
import { closeBallot, fetchBallot, sendVote } from "../data/conversation";
import type { Message, Uuid } from "../model/types";
import { createStore } from "../store/store";
import { POLL_SUMMARY } from "./texts";

export interface Poll {
  kind: "poll";
  title: string;
  options: string[];
  multiple: boolean;
  anonymous: boolean;
  deadline: string | null;
  closed: boolean;
  participants: number;
  counts: number[];
  version: number;
}

export interface Ladder {
  kind: "ladder";
  title: string;
  players: string[];
  rows: number[][];
}

const strings = (v: unknown): string[] | null => (Array.isArray(v) && v.every((x) => typeof x === "string") ? v : null);
const numbers = (v: unknown): number[] =>
  Array.isArray(v) ? v.map((x) => (typeof x === "number" && Number.isFinite(x) ? x : 0)) : [];

/** A poll read from a message's tool or an answer; null when it is not one. */
export function readPoll(v: unknown): Poll | null {
  const p = v as Record<string, unknown> | null;
  if (!p || typeof p !== "object" || p.kind !== "poll") return null;
  const options = strings(p.options);
  if (!options || typeof p.title !== "string") return null;
  return {
    kind: "poll",
    title: p.title,
    options,
    multiple: p.multiple === true,
    anonymous: p.anonymous !== false,
    deadline: typeof p.deadline === "string" ? p.deadline : null,
    closed: p.closed === true,
    participants: typeof p.participants === "number" ? p.participants : 0,
    counts: numbers(p.counts),
    version: typeof p.version === "number" ? p.version : 0,
  };
}

export function readLadder(v: unknown): Ladder | null {
  const l = v as Record<string, unknown> | null;
  if (!l || typeof l !== "object" || l.kind !== "ladder") return null;
  const players = strings(l.players);
  if (!players || !Array.isArray(l.rows)) return null;
  return { kind: "ladder", title: typeof l.title === "string" ? l.title : "", players, rows: l.rows.map(numbers) };
}

/**
 * The newest of the versions at hand, given oldest source first: on a tie the later one wins,
 * so a poll read or answered since keeps its state against the message's copy.
 */
export function newestPoll(...versions: (Poll | null | undefined)[]): Poll | null {
  let best: Poll | null = null;
  for (const p of versions) if (p && (!best || p.version >= best.version)) best = p;
  return best;
}

/** Closed when marked so or once its deadline has passed. */
export function isClosed(p: Poll, now: number): boolean {
  const at = p.deadline ? Date.parse(p.deadline) : NaN;
  return p.closed || (Number.isFinite(at) && at <= now);
}

export function pollSummary(p: Poll, now: number): string {
  return [
    isClosed(p, now) ? POLL_SUMMARY.closed : POLL_SUMMARY.open,
    p.anonymous ? POLL_SUMMARY.anonymous : POLL_SUMMARY.public,
    p.multiple ? POLL_SUMMARY.multiple : POLL_SUMMARY.single,
    POLL_SUMMARY.participants(p.participants),
  ].join(" · ");
}

/** Each option's votes and its share of the participants in whole percent. */
export function pollBars(p: Poll): { label: string; count: number; share: number; text: string }[] {
  return p.options.map((label, i) => {
    const count = p.counts[i] ?? 0;
    const share = p.participants > 0 ? Math.round((count / p.participants) * 100) : 0;
    return { label, count, share, text: POLL_SUMMARY.bar(count, share) };
  });
}

export interface Ballot {
  poll: Poll | null;
  /** This user's choices, as option indexes. */
  mine: number[];
  /** Per option, who chose it (public polls). */
  voters: Uuid[][];
}

/** The ballot as the server answers it: the poll, the user's choices and the voters per option. */
export function readBallot(v: unknown): Ballot {
  const b = (v ?? {}) as Record<string, unknown>;
  const poll = readPoll(b.poll) ?? readPoll(v);
  const mineRaw = b.my_choices ?? b.choices ?? b.mine;
  const mine = Array.isArray(mineRaw) ? mineRaw.filter((x): x is number => Number.isInteger(x)) : [];
  const votersRaw = Array.isArray(b.voters) ? (b.voters as unknown[]) : [];
  const voters = votersRaw.map((list) =>
    Array.isArray(list)
      ? list.flatMap((x) => {
          const id = typeof x === "string" ? x : (x as { user_id?: unknown } | null)?.user_id;
          return typeof id === "string" ? [id] : [];
        })
      : [],
  );
  return { poll, mine, voters };
}

/** The newest poll versions the page loaded or was answered, by message id. */
export const pollStore = createStore<{ byMessage: Record<string, Poll> }>({ byMessage: {} });

function remember(messageId: string, p: Poll | null): void {
  if (!p) return;
  const cur = pollStore.get().byMessage[messageId];
  if (newestPoll(cur, p) !== cur) pollStore.set((s) => ({ byMessage: { ...s.byMessage, [messageId]: p } }));
}

export async function loadBallot(m: Pick<Message, "id" | "channel_id">): Promise<Ballot> {
  const b = readBallot(await fetchBallot(m));
  remember(m.id, b.poll);
  return b;
}

/** Votes with the given choices (none withdraws the vote). */
export async function vote(m: Pick<Message, "id" | "channel_id">, choices: number[]): Promise<Ballot> {
  const b = readBallot(await sendVote(m, choices));
  // an answer without the poll says nothing of the new counts: read the ballot again
  if (!b.poll) return loadBallot(m);
  remember(m.id, b.poll);
  return b;
}

export async function closePoll(m: Pick<Message, "id" | "channel_id">): Promise<Ballot> {
  const b = readBallot(await closeBallot(m));
  if (!b.poll) return loadBallot(m);
  remember(m.id, b.poll);
  return b;
}
