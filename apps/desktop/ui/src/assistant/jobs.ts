// Assistant jobs: what the server answers about one, read leniently, and the polling that
// follows a job until it is no longer running.
import { LINES } from "./texts";

export type JobStatus = "running" | "done" | "error" | "cancelled";

export interface Source {
  id: string;
  title: string;
  section: string;
}

export interface Job {
  id: string;
  status: JobStatus;
  text: string;
  activity: string;
  sources: Source[];
  note: string;
  error: string;
  cached: boolean;
}

const STATUSES: readonly string[] = ["running", "done", "error", "cancelled"];
const str = (v: unknown) => (typeof v === "string" ? v : "");

/** A job answer; an unknown status reads as an error, a source without an id is skipped. */
export function readJob(value: unknown): Job {
  const v = (value && typeof value === "object" ? value : {}) as Record<string, unknown>;
  const status = typeof v.status === "string" && STATUSES.includes(v.status) ? (v.status as JobStatus) : "error";
  const sources = Array.isArray(v.sources)
    ? v.sources.flatMap((s: unknown) => {
        const r = (s && typeof s === "object" ? s : {}) as Record<string, unknown>;
        return typeof r.id === "string" && r.id ? [{ id: r.id, title: str(r.title), section: str(r.section) }] : [];
      })
    : [];
  return {
    id: str(v.id),
    status,
    text: str(v.text),
    activity: str(v.activity),
    sources,
    note: str(v.note),
    error: str(v.error),
    cached: v.cached === true,
  };
}

export interface JobApi {
  start(body: Record<string, unknown>): Promise<unknown>;
  read(id: string): Promise<unknown>;
  cancel(id: string): Promise<unknown>;
}

export const FIRST_WAIT_MS = 350;
export const WAIT_STEP_MS = 100;
export const MAX_WAIT_MS = 900;

export const CANCELLED = "cancelled";

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Starts a job and reads it until it stops running, handing every answer to `progress`.
 * Once `gaveUp` says so (asked before and after each read) the job is cancelled on the server
 * and the promise fails with "cancelled".
 */
export async function runJob(
  jobs: JobApi,
  body: Record<string, unknown>,
  progress: (job: Job) => void,
  gaveUp: () => boolean,
): Promise<Job> {
  const started = readJob(await jobs.start(body));
  if (!started.id) throw new Error(LINES.jobNotStarted);
  const stop = async (): Promise<never> => {
    await jobs.cancel(started.id).catch(() => undefined);
    throw new Error(CANCELLED);
  };
  let wait = FIRST_WAIT_MS;
  let first = true;
  for (;;) {
    if (gaveUp()) return stop();
    if (!first) {
      await sleep(wait);
      wait = Math.min(wait + WAIT_STEP_MS, MAX_WAIT_MS);
      if (gaveUp()) return stop();
    }
    first = false;
    const job = readJob(await jobs.read(started.id));
    if (gaveUp()) return stop();
    progress(job);
    if (job.status !== "running") return job;
  }
}
