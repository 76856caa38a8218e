// Every employee's leave balance of a year, for a leave manager: filtered by unit, name and
// whether anything was granted, chosen for a grant one by one or together.
import { useState } from "react";
import { useStore } from "../../store/store";
import { workspace } from "../../store/workspace";
import { Status, toggled, Search } from "../../ui/kit";
import { Check, Select } from "../../ui/Field";
import { KIT } from "../../ui/texts";
import { unitAndBelow, unitChain } from "../../model/org";
import { seoulToday } from "../../model/hireDate";
import { BulkGrant, GrantDialog } from "./Grants";
import { useReport } from "./Balances";
import { bulkEligible, days, remaining, type Balance } from "./rules";
import { LEAVE } from "./texts";

interface Filter {
  unit: string;
  q: string;
  ungranted: boolean;
}

/** The balances the filter lets through, and where each employee sits. */
function useShown(balances: readonly Balance[], { unit, q, ungranted }: Filter) {
  const members = useStore(workspace, (s) => s.members);
  const units = useStore(workspace, (s) => s.orgUnits);
  const unitOf = (id: string) => members[id]?.profile.org_unit_id ?? null;
  const known = new Set(units.map((u) => u.id));
  const query = q.trim().toLowerCase();
  const shown = balances.filter((b) => {
    const u = unitOf(b.employee);
    if (unit === "none" && u && known.has(u)) return false;
    if (unit && unit !== "none" && !(u && unitAndBelow(units, unit).has(u))) return false;
    if (ungranted && b.allowance !== 0) return false;
    const username = members[b.employee]?.user.username ?? "";
    return !query || b.name.toLowerCase().includes(query) || username.toLowerCase().includes(query);
  });
  const unitOptions = [
    ["", LEAVE.allUnits],
    ...units.map(
      (u) =>
        [
          u.id,
          unitChain(units, u.id)
            .map((x) => x.name)
            .join(" › "),
        ] as const,
    ),
    ["none", LEAVE.noUnit],
  ] as const;
  return {
    shown,
    unitOptions,
    unitName: (id: string) => unitChain(units, unitOf(id)).at(-1)?.name ?? LEAVE.noUnit,
    username: (id: string) => members[id]?.user.username ?? "",
  };
}

export function Staff({ year, setYear }: { year: number; setYear: (y: number) => void }) {
  const report = useReport(year, true);
  const [filter, setFilter] = useState<Filter>({ unit: "", q: "", ungranted: false });
  const [checked, setChecked] = useState<Set<string>>(new Set());
  const [granting, setGranting] = useState<Balance | null>(null);
  const [bulk, setBulk] = useState(false);
  const { shown, unitOptions, unitName, username } = useShown(report.data?.balances ?? [], filter);
  const eligible = shown.filter((b) => bulkEligible(b, year));
  const chosen = eligible.filter((b) => checked.has(b.employee));
  const set = (part: Partial<Filter>) => setFilter((f) => ({ ...f, ...part }));
  return (
    <div>
      <p className="qw-hint">{LEAVE.staffHint}</p>
      <div className="qw-row">
        <Select label={LEAVE.unitFilter} value={filter.unit} onChange={(unit) => set({ unit })} options={unitOptions} />
        <Search label={LEAVE.search} value={filter.q} onChange={(q) => set({ q })} />
        <Check label={LEAVE.ungranted} checked={filter.ungranted} onChange={(ungranted) => set({ ungranted })} />
      </div>
      <div className="qw-row">
        <Check
          label={LEAVE.allShown(eligible.length)}
          checked={eligible.length > 0 && chosen.length === eligible.length}
          onChange={(on) => setChecked(on ? new Set(eligible.map((b) => b.employee)) : new Set())}
        />
        <button type="button" className="secondary" onClick={() => setChecked(new Set())}>
          {LEAVE.clear}
        </button>
        <button type="button" disabled={chosen.length === 0} onClick={() => setBulk(true)}>
          {LEAVE.bulk(chosen.length)}
        </button>
      </div>
      <p className="qw-hint">{LEAVE.bulkExcluded}</p>
      {report.loading && !report.data && <p>{KIT.loading}</p>}
      <Status error={report.error} />
      {report.data && shown.length === 0 && <p>{LEAVE.nobody}</p>}
      <ul className="qw-list">
        {shown.map((b) => {
          const ok = bulkEligible(b, year);
          return (
            <li key={b.employee} data-testid="leave-employee" data-user-id={b.employee}>
              <input
                type="checkbox"
                aria-label={b.name}
                disabled={!ok}
                checked={ok && checked.has(b.employee)}
                onChange={(e) => setChecked((s) => toggled(s, b.employee, e.target.checked))}
              />
              <button type="button" className="link" onClick={() => setGranting(b)}>
                {b.name}
              </button>
              <span>
                {unitName(b.employee)} · @{username(b.employee)}
              </span>
              <span>{b.hire_date ? `${b.start ?? ""} ~ ${b.end ?? ""}` : LEAVE.noHire}</span>
              <span>{LEAVE.balance(days(b.allowance), days(b.used), days(b.reserved))}</span>
              <span>
                {b.suggested !== null ? LEAVE.suggested(days(b.suggested)) : ""}
                {LEAVE.available(days(remaining(b)))}
              </span>
            </li>
          );
        })}
      </ul>
      {granting && (
        <GrantDialog
          balance={granting}
          year={year}
          setYear={setYear}
          today={report.data?.today ?? seoulToday()}
          onClose={() => setGranting(null)}
        />
      )}
      {bulk && <BulkGrant year={year} rows={chosen} onClose={() => setBulk(false)} />}
    </div>
  );
}
