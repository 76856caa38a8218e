import type { Filters, Sort } from "./manager";
import { MANAGER as T } from "./texts";

/** The idle times the list can be narrowed to, in days. */
const IDLE_DAYS = [30, 60, 90];

/** The search, kind, idle time and order of the listed channels. */
export function ManagerFilters({ filters, onChange }: { filters: Filters; onChange: (f: Filters) => void }) {
  return (
    <div className="qm-manager-filters">
      <input
        type="search"
        aria-label={T.search}
        placeholder={T.search}
        value={filters.q}
        onChange={(e) => onChange({ ...filters, q: e.currentTarget.value })}
      />
      <select
        aria-label={T.kind}
        value={filters.kind}
        onChange={(e) => onChange({ ...filters, kind: e.currentTarget.value })}
      >
        <option value="all">{T.allChannels}</option>
        {T.folders.map((f) => (
          <option key={f} value={f}>
            {f}
          </option>
        ))}
        <option value="muted">{T.muted}</option>
      </select>
      <select
        aria-label={T.idle}
        value={filters.idle}
        onChange={(e) => onChange({ ...filters, idle: Number(e.currentTarget.value) })}
      >
        <option value={0}>{T.anyIdle}</option>
        {IDLE_DAYS.map((n) => (
          <option key={n} value={n}>
            {T.idleDays(n)}
          </option>
        ))}
      </select>
      <select
        aria-label={T.sort}
        value={filters.sort}
        onChange={(e) => onChange({ ...filters, sort: e.currentTarget.value as Sort })}
      >
        {T.sorts.map(([k, l]) => (
          <option key={k} value={k}>
            {l}
          </option>
        ))}
      </select>
    </div>
  );
}
