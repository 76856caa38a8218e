// The interface's one cache of server reads, and the checked request every read and change goes
// through. An answer is read against its schema where it enters: one of the wrong shape fails
// there with the error the native side gives for a reply it cannot read, never further in.
//
// The cache follows the session: everything in it is dropped when a user signs in or out, and
// what is shown is read again when the gateway reconnects or the window regains focus.
import { useCallback } from "react";
import {
  keepPreviousData,
  focusManager,
  onlineManager,
  QueryClient,
  useMutation,
  useQuery,
  type QueryKey,
} from "@tanstack/react-query";
import * as v from "valibot";
import { api, type Query } from "../contract/api";
import type { HttpMethod } from "../contract/commands";
import { badAnswer, errorText } from "../contract/errors";
import { forSession, sessionGeneration, workspace } from "../store/workspace";
import { objectsOnly } from "./objects";

export const queryClient = new QueryClient({
  defaultOptions: {
    // every request goes through the native side, which reports its own network failures;
    // a failed read is shown at once and read again on the next reconnect, focus or poll
    queries: { networkMode: "always", retry: false, refetchOnReconnect: true, refetchOnWindowFocus: true },
    mutations: { networkMode: "always", retry: false },
  },
});

// "Online" is the gateway's connection, not the browser's: the page talks to loopback only. The
// first connection of a session is no reconnection: what was read before it is not read again.
let everConnected = false;
onlineManager.setEventListener((setOnline) =>
  workspace.subscribe(() => {
    const connected = workspace.get().conn === "connected";
    everConnected ||= connected;
    setOnline(connected || !everConnected);
  }),
);

focusManager.setEventListener((handleFocus) => {
  if (typeof window === "undefined") return undefined;
  const listener = () => {
    handleFocus();
  };
  window.addEventListener("focus", listener);
  window.addEventListener("visibilitychange", listener);
  return () => {
    window.removeEventListener("focus", listener);
    window.removeEventListener("visibilitychange", listener);
  };
});

let cachedFor = sessionGeneration();
workspace.subscribe(() => {
  const now = sessionGeneration();
  if (now === cachedFor) return;
  cachedFor = now;
  everConnected = workspace.get().conn === "connected";
  // nothing of the ended session stays: what no screen shows goes, what one shows loses its data
  // and is read again for the new session
  queryClient.getMutationCache().clear();
  queryClient.removeQueries({ type: "inactive" });
  void queryClient.resetQueries();
});

/** The reader's words for the first thing wrong in an answer. */
function describe(issues: readonly v.BaseIssue<unknown>[]): string {
  const first = issues[0];
  if (!first) return "unknown shape";
  const where = v.getDotPath(first);
  return where ? `${where}: ${first.message}` : first.message;
}

/** The answer read as the schema says, or the contract's error for an answer of another shape. */
export function checked<S extends v.GenericSchema>(schema: S, answer: unknown): v.InferOutput<S> {
  const result = v.safeParse(objectsOnly(schema), answer);
  if (!result.success) throw badAnswer(describe(result.issues));
  return result.output;
}

/** The value read as the schema says, or `fallback` for a value of another shape. */
export function checkedOr<S extends v.GenericSchema, F>(schema: S, value: unknown, fallback: F): v.InferOutput<S> | F {
  const result = v.safeParse(objectsOnly(schema), value);
  return result.success ? result.output : fallback;
}

export interface RequestOptions {
  query?: Query | null;
  body?: unknown;
}

/** The answer of a native command of this session, checked against the schema. */
export async function answered<S extends v.GenericSchema>(
  schema: S,
  sent: Promise<unknown>,
): Promise<v.InferOutput<S>> {
  return checked(schema, await forSession(sent));
}

/** One server request of this session, its answer checked against the schema. */
export const request = <S extends v.GenericSchema>(
  schema: S,
  method: HttpMethod,
  p: string,
  opts: RequestOptions = {},
) => answered(schema, api(method, p, opts));

/** A change whose answer is not read: the server's null, or a record the caller reads again. */
export const NOTHING = v.unknown();

/** Marks the reads under these keys stale, so what shows them reads them again. */
export async function invalidate(...keys: QueryKey[]): Promise<void> {
  await Promise.all(keys.map((queryKey) => queryClient.invalidateQueries({ queryKey })));
}

/** Changes what the reads under this key show (a row the server answered with) without reading again. */
export function patchRead<T>(key: QueryKey, change: (shown: T) => T): void {
  queryClient.setQueryData<T>(key, (shown) => (shown === undefined ? shown : change(shown)));
}

/** A read as a screen shows it: its data, the text of its failure, whether it loads, and how to read it again. */
export interface Loaded<T> {
  data: T | null;
  error: string | null;
  loading: boolean;
  reload: () => void;
}

export interface ReadOptions<T> {
  /** Read again every so many milliseconds while it is shown (false: not again), or as the last answer says. */
  pollMs?: number | false | ((data: T | undefined) => number | false);
  /** Off: nothing is read and nothing shown (a parameter is missing). */
  enabled?: boolean;
  /** Off: while another key loads, nothing is shown instead of the previous key's answer. */
  keepPrevious?: boolean;
  /** Waits this long before reading (a search while the user types); a key left meanwhile is not read. */
  delayMs?: number;
}

/** Resolves after `ms`, or rejects once the read it belongs to was left. */
function pause(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(resolve, ms);
    signal.addEventListener("abort", () => {
      clearTimeout(timer);
      reject(signal.reason);
    });
  });
}

/**
 * A cached read as the screens show it: its data (by default kept while the next key loads),
 * the text of its failure, whether it is loading, and how to read it again.
 */
export function useRead<T>(key: QueryKey, read: () => Promise<T>, opts: ReadOptions<T> = {}): Loaded<T> {
  const { pollMs = false, delayMs = 0, enabled = true, keepPrevious = true } = opts;
  const q = useQuery<T, unknown, T>({
    queryKey: key,
    queryFn: delayMs > 0 ? ({ signal }) => pause(delayMs, signal).then(read) : read,
    placeholderData: keepPrevious ? keepPreviousData : undefined,
    refetchInterval: typeof pollMs === "function" ? (query) => pollMs(query.state.data) : pollMs,
    enabled,
  });
  const { refetch } = q;
  const reload = useCallback(() => void refetch(), [refetch]);
  // a read that is off shows nothing, not the answer of the key it was on before
  if (!enabled) return { data: null, error: null, loading: false, reload };
  return { data: q.data ?? null, error: q.error ? errorText(q.error) : null, loading: q.isFetching, reload };
}

export interface ChangeOptions {
  /** Called once a change went through. */
  done?: () => void;
  /** The screen's words for a failure that says a name is taken already. */
  taken?: string;
}

/** A change's failure in the screen's words: a taken name as `taken` says, else the error's text. */
export function changeText(e: unknown, taken?: string): string {
  const said = errorText(e);
  return taken !== undefined && said.includes("already exists") ? taken : said;
}

export interface Change {
  busy: boolean;
  /** The last try's failure, kept until the next try. */
  error: string | null;
  /** The text a change answered with, when it answered with one. */
  note: string | null;
  /** Sends the change; tells whether it went through (a failure is in `error`, never thrown). */
  run: (change: () => Promise<unknown>) => Promise<boolean>;
  /** Forgets the last try's failure and note. */
  reset: () => void;
}

/** A change sent from a form or a dialog, one at a time as the user asks for it. */
export function useChange(opts: ChangeOptions = {}): Change {
  const { done, taken } = opts;
  const m = useMutation<unknown, unknown, () => Promise<unknown>>({
    mutationFn: (change) => change(),
    onSuccess: () => done?.(),
  });
  const { mutateAsync, reset } = m;
  const run = useCallback(
    (change: () => Promise<unknown>) =>
      mutateAsync(change).then(
        () => true,
        () => false,
      ),
    [mutateAsync],
  );
  return {
    busy: m.isPending,
    error: m.isError ? changeText(m.error, taken) : null,
    note: m.isSuccess && typeof m.data === "string" ? m.data : null,
    run,
    reset,
  };
}
