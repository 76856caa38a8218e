// Small pieces of the administration-style screens: table heads, search fields, status lines.
import "./kit.css";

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
