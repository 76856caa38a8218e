// Reads and saving actions with their status, for the screens that load by hand: a read keeps
// the answer of its newest key only, an action reports its busy flag, error and success note.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../contract/errors";

export interface Loaded<T> {
  data: T | null;
  error: string | null;
  loading: boolean;
  reload: () => void;
}

/**
 * Runs a read when its key changes (after `delayMs` when given) and keeps only the answer of
 * the newest key: an answer for parameters that changed meanwhile is dropped.
 */
export function useLoad<T>(key: string, read: () => Promise<T>, delayMs = 0): Loaded<T> {
  const [state, setState] = useState<{ data: T | null; error: string | null; loading: boolean }>({
    data: null,
    error: null,
    loading: true,
  });
  const [tick, setTick] = useState(0);
  const readRef = useRef(read);
  readRef.current = read;
  const seq = useRef(0);
  useEffect(() => {
    const mine = ++seq.current;
    setState((s) => ({ ...s, loading: true }));
    const timer = setTimeout(() => {
      readRef.current().then(
        (data) => {
          if (mine === seq.current) setState({ data, error: null, loading: false });
        },
        (e: unknown) => {
          if (mine === seq.current) setState((s) => ({ ...s, error: errorText(e), loading: false }));
        },
      );
    }, delayMs);
    return () => clearTimeout(timer);
  }, [key, tick, delayMs]);
  const reload = useCallback(() => setTick((t) => t + 1), []);
  return { ...state, reload };
}

/** A saving action with its busy flag, error and success note. */
export function useAction(): {
  busy: boolean;
  error: string | null;
  note: string | null;
  run: (fn: () => Promise<unknown>) => Promise<boolean>;
  setError: (e: string | null) => void;
} {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const run = useCallback(async (fn: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    setNote(null);
    try {
      const n = await fn();
      setNote(typeof n === "string" ? n : null);
      return true;
    } catch (e) {
      const text = errorText(e);
      setError(text.includes("already exists") ? "같은 이름이 있습니다. 다른 이름을 입력하세요." : text);
      return false;
    } finally {
      setBusy(false);
    }
  }, []);
  return { busy, error, note, run, setError };
}
