// The assistant's state: whether the panel is open, and one question conversation per tab and
// conversation; the server's status is the store's, which every feature reads. Everything resets when the user signs out.
import { createStore } from "../store/store";
import { assistantStatus, DISABLED, readStatus } from "../store/assistant";
import { sessionGeneration } from "../store/workspace";
import { errorText } from "../contract/errors";
import { CANCELLED, runJob, type JobApi } from "./jobs";
import { historyOf, pending, questionBody, tzOffset, MAX_QUESTION, type AskTarget, type Pair } from "./conversation";
import { jobApi, loadStatus } from "../data/assistant";
import { onUserChange } from "../store/userChange";

export interface AssistantState {
  open: boolean;
  conversations: Record<string, Pair[]>;
}

const initial = (): AssistantState => ({ open: false, conversations: {} });

export const assistant = createStore<AssistantState>(initial());

/** Jobs of the current session that the user stopped or that outlived their conversation. */
let abandoned = new Set<number>();
let nextKey = 1;
let deps: { jobs: JobApi; offset: () => number } = { jobs: jobApi, offset: () => tzOffset() };

/** Lets tests put their own server and clock offset in. */
export function setAssistantDeps(next: Partial<typeof deps>): void {
  deps = { ...deps, ...next };
}

export function resetAssistant(): void {
  for (const pairs of Object.values(assistant.get().conversations)) for (const p of pairs) abandoned.add(p.key);
  abandoned = new Set();
  assistant.replace(initial());
  assistantStatus.replace(DISABLED);
}

export async function refreshStatus(): Promise<void> {
  // the answer counts for the session that asked, whatever replaced the user's record meanwhile
  // (the gateway's snapshot brings its own copy right after the sign-in)
  const session = sessionGeneration();
  const status = await loadStatus().then(readStatus, () => DISABLED);
  if (sessionGeneration() !== session) return;
  assistantStatus.replace(status);
  assistant.set((s) => ({ open: s.open && status.enabled }));
}

// a new signed-in user starts with a clean assistant and reads its status once
onUserChange((user) => {
  resetAssistant();
  if (user) void refreshStatus();
});

export const togglePanel = () => assistant.set((s) => ({ open: !s.open && assistantStatus.get().enabled }));
export const closePanel = () => assistant.set({ open: false });

function patchPair(conv: string, key: number, patch: Partial<Pair>): void {
  assistant.set((s) => {
    const pairs = s.conversations[conv];
    if (!pairs?.some((p) => p.key === key)) return {};
    return {
      conversations: { ...s.conversations, [conv]: pairs.map((p) => (p.key === key ? { ...p, ...patch } : p)) },
    };
  });
}

const setPairs = (conv: string, pairs: Pair[]) =>
  assistant.set((s) => ({ conversations: { ...s.conversations, [conv]: pairs } }));

const NO_PAIRS: Pair[] = [];
/** A conversation's pairs; the same empty list for every empty one, so views can select it. */
export const pairsOf = (s: AssistantState, conv: string): Pair[] => s.conversations[conv] ?? NO_PAIRS;

/**
 * Asks a question in a conversation. Refused (false) while an answer is pending or when the
 * question is empty or too long.
 */
export function ask(conv: string, target: AskTarget, question: string, fresh = false): boolean {
  const q = question.trim();
  const pairs = pairsOf(assistant.get(), conv);
  if (!q || q.length > MAX_QUESTION || pending(pairs)) return false;
  const key = nextKey++;
  const body = questionBody(target, q, historyOf(pairs), fresh, deps.offset());
  setPairs(conv, [...pairs, { key, question: q, job: null, state: "sending", failure: "" }]);
  const jobs = deps.jobs;
  const cancelled = new Set<string>();
  const once: JobApi = {
    ...jobs,
    cancel: (id) => {
      if (cancelled.has(id)) return Promise.resolve(null);
      cancelled.add(id);
      return jobs.cancel(id);
    },
  };
  let jobId = "";
  stoppers.set(key, () => {
    abandoned.add(key);
    if (jobId) void once.cancel(jobId).catch(() => undefined);
  });
  const gone = abandoned;
  void runJob(
    once,
    body,
    (job) => {
      jobId = job.id || jobId;
      if (!gone.has(key)) patchPair(conv, key, { job, state: job.status === "running" ? "running" : "done" });
    },
    () => gone.has(key),
  )
    .then((job) => {
      if (!gone.has(key)) patchPair(conv, key, { job, state: job.status === "cancelled" ? "stopped" : "done" });
    })
    .catch((e: unknown) => {
      if (e instanceof Error && e.message === CANCELLED) return;
      if (!gone.has(key)) patchPair(conv, key, { state: "failed", failure: errorText(e) });
    })
    .finally(() => stoppers.delete(key));
  return true;
}

const stoppers = new Map<number, () => void>();

/** The stop button (`AI.stop`): cancels the pending answer's job and marks the answer stopped. */
export function stop(conv: string): void {
  const p = pairsOf(assistant.get(), conv).find((x) => x.state === "sending" || x.state === "running");
  if (!p) return;
  stoppers.get(p.key)?.();
  patchPair(conv, p.key, { state: "stopped" });
}

/** The new conversation button (`AI.newChat`): forgets the conversation; a pending answer is cancelled. */
export function clearConversation(conv: string): void {
  stop(conv);
  setPairs(conv, []);
}

/** Asking again (`AI.again`): drops the last pair, served from the server's store, and asks again afresh. */
export function askAgain(conv: string, target: AskTarget): boolean {
  const pairs = pairsOf(assistant.get(), conv);
  const last = pairs.at(-1);
  if (!last?.job?.cached || pending(pairs)) return false;
  setPairs(conv, pairs.slice(0, -1));
  return ask(conv, target, last.question, true);
}
