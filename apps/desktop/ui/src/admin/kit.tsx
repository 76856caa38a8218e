// Small pieces the administration and approval screens share: the error boundary every
// screen sits in, the dialog frame, labelled inputs and a request-with-status hook.
import { Component, useCallback, useEffect, useId, useRef, useState, type ReactNode } from "react";
import { errorText } from "../contract/errors";
import "./work.css";

export const KIT = {
  failed: "화면을 표시하지 못했습니다. 다시 시도해 주세요.",
  retry: "다시 시도",
  loading: "불러오는 중…",
  close: "닫기",
  cancel: "취소",
} as const;

/** Shows a retry note in place of a screen that failed to draw. */
export class Boundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }
  override componentDidCatch(e: unknown): void {
    console.warn("a screen failed to draw", e instanceof Error ? e.message : e);
  }
  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="qw-failed" role="alert">
        <p>{KIT.failed}</p>
        <button type="button" onClick={() => this.setState({ failed: false })}>
          {KIT.retry}
        </button>
      </div>
    );
  }
}

export function Dialog({
  title,
  onClose,
  children,
  wide,
}: {
  title: string;
  onClose: () => void;
  children: ReactNode;
  wide?: boolean;
}) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    ref.current?.focus();
  }, []);
  return (
    <div className="vq-backdrop qw-backdrop">
      <div
        ref={ref}
        tabIndex={-1}
        className={`vq-dialog qw-dialog${wide ? " qw-wide" : ""}`}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        onKeyDown={(e) => {
          if (e.key !== "Escape") return;
          // only the innermost dialog closes
          e.stopPropagation();
          onClose();
        }}
      >
        <header className="qw-dialog-head">
          <h2>{title}</h2>
          <button type="button" className="qw-close" aria-label={KIT.close} onClick={onClose}>
            ×
          </button>
        </header>
        <Boundary>{children}</Boundary>
      </div>
    </div>
  );
}

type InputProps = {
  label: string;
  value: string;
  onChange: (v: string) => void;
  required?: boolean;
  type?: string;
  placeholder?: string;
  maxLength?: number;
  min?: string;
  max?: string;
  step?: string;
  disabled?: boolean;
  multiline?: boolean;
  hint?: string;
};

/** An input named by its label (required ones end in " *"). */
export function Input(p: InputProps) {
  const id = useId();
  const common = {
    id,
    value: p.value,
    placeholder: p.placeholder,
    maxLength: p.maxLength,
    disabled: p.disabled,
    required: p.required,
  };
  return (
    <div className="qw-field">
      <label htmlFor={id}>{p.required ? p.label + " *" : p.label}</label>
      {p.multiline ? (
        <textarea {...common} rows={3} onChange={(e) => p.onChange(e.target.value)} />
      ) : (
        <input
          {...common}
          type={p.type ?? "text"}
          min={p.min}
          max={p.max}
          step={p.step}
          autoComplete={p.type === "password" ? "new-password" : "off"}
          onChange={(e) => p.onChange(e.target.value)}
        />
      )}
      {p.hint && <small className="qw-hint">{p.hint}</small>}
    </div>
  );
}

export function Select({
  label,
  value,
  onChange,
  options,
  disabled,
}: {
  label: string;
  value: string;
  onChange: (v: string) => void;
  options: readonly (readonly [string, string])[];
  disabled?: boolean;
}) {
  const id = useId();
  return (
    <div className="qw-field">
      <label htmlFor={id}>{label}</label>
      <select id={id} value={value} disabled={disabled} onChange={(e) => onChange(e.target.value)}>
        {options.map(([v, l]) => (
          <option key={v} value={v}>
            {l}
          </option>
        ))}
      </select>
    </div>
  );
}

export function Check({
  label,
  checked,
  onChange,
  disabled,
}: {
  label: string;
  checked: boolean;
  onChange: (v: boolean) => void;
  disabled?: boolean;
}) {
  return (
    <label className="qw-check">
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />
      {label}
    </label>
  );
}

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
