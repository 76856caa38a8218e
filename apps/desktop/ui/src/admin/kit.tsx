// Small pieces the administration and approval screens share: a read that keeps the newest
// answer, a saving action with its status, and table helpers.
import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../contract/errors";
import "./work.css";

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

/** A copy of a set with one entry added or removed. */
export function toggled<T>(set: ReadonlySet<T>, item: T, on: boolean): Set<T> {
  const next = new Set(set);
  if (on) next.add(item);
  else next.delete(item);
  return next;
}

/** Scrolls the dialog around a dragging pointer when the pointer comes near its top or bottom edge. */
export function edgeScroll(from: Element | null, y: number, edge: number, step: number): void {
  const box = from?.closest(".qw-dialog");
  if (!box) return;
  const r = box.getBoundingClientRect();
  if (y < r.top + edge) box.scrollBy(0, -step);
  else if (y > r.bottom - edge) box.scrollBy(0, step);
}

/** A search field named and hinted by its label. */
export function Search({ label, value, onChange }: { label: string; value: string; onChange: (v: string) => void }) {
  return (
    <input
      type="search"
      aria-label={label}
      placeholder={label}
      value={value}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

/** A table's header row of plain column titles. */
export function Head({ cols }: { cols: readonly string[] }) {
  return (
    <thead>
      <tr>
        {cols.map((c, i) => (
          <th key={`${i}:${c}`}>{c}</th>
        ))}
      </tr>
    </thead>
  );
}

export function Status({ error, note }: { error?: string | null; note?: string | null }) {
  if (error)
    return (
      <p className="qw-error" role="alert">
        {error}
      </p>
    );
  if (note)
    return (
      <p className="qw-note" role="status">
        {note}
      </p>
    );
  return null;
}
