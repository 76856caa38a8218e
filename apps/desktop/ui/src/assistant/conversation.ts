// One question conversation with the assistant (a tab, a file): its pairs, what goes out as
// history, and the request of the next question.
import type { Job } from "./jobs";
import { ANSWER_STATE } from "./texts";

export const MAX_QUESTION = 4_000;

export type PairState = "sending" | "running" | "done" | "stopped" | "failed";

export interface Pair {
  key: number;
  question: string;
  job: Job | null;
  state: PairState;
  /** A failure of the request itself, as shown to the user. */
  failure: string;
}

export interface HistoryEntry {
  role: "user" | "assistant";
  content: string;
}

/** Earlier pairs whose answer finished with text and without error, in order. */
export function historyOf(pairs: readonly Pair[]): HistoryEntry[] {
  return pairs.flatMap((p) =>
    p.state === "done" && p.job && p.job.status === "done" && p.job.text && !p.job.error
      ? [
          { role: "user" as const, content: p.question },
          { role: "assistant" as const, content: p.job.text },
        ]
      : [],
  );
}

export const pending = (pairs: readonly Pair[]) => pairs.some((p) => p.state === "sending" || p.state === "running");

/** Minutes to add to local time to reach UTC (−540 in Korea). */
export const tzOffset = (d: Date = new Date()) => d.getTimezoneOffset();

export interface AskTarget {
  kind: "channel_ask" | "workspace_ask" | "knowledge_ask" | "file";
  channelId?: string;
  /** For a file question: the attachment, and the example that asks for its plain summary. */
  attachmentId?: string;
  summaryExample?: string;
}

/** A file question carries at most this many history entries. */
export const FILE_HISTORY = 20;

/** The job request of a tab question: `channel_id` only when asked about one, `fresh` only when set. */
export function questionBody(
  target: AskTarget,
  question: string,
  history: HistoryEntry[],
  fresh: boolean,
  offset: number,
): Record<string, unknown> {
  if (target.kind === "file") {
    // the plain summary or description, asked first, goes without a prompt
    const plain = history.length === 0 && question === target.summaryExample;
    return {
      kind: "file",
      attachment_id: target.attachmentId,
      prompt: plain ? null : question,
      history: history.slice(-FILE_HISTORY),
      fresh,
    };
  }
  const body: Record<string, unknown> = { kind: target.kind, question, history, tz_offset: offset };
  if (target.kind === "channel_ask" && target.channelId) body.channel_id = target.channelId;
  if (fresh) body.fresh = true;
  return body;
}

/** The text under a stopped answer, and under one still waiting. */
export function stoppedText(job: Job | null): string {
  return job?.text ? ANSWER_STATE.stoppedMidway : ANSWER_STATE.stopped;
}

export function waitingText(p: Pair): string {
  if (p.state === "sending") return ANSWER_STATE.asking;
  return p.job?.activity || ANSWER_STATE.preparing;
}
