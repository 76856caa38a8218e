// The leave area: one's own leave of a year, and for a leave manager every employee's balance.
import { useState, type ReactNode } from "react";
import { useStore } from "../../store/store";
import { myPermissions, workspace } from "../../store/workspace";
import { holds } from "../../model/gates";
import { Status } from "../../ui/kit";
import { KIT } from "../../ui/texts";
import { seoulToday } from "../../model/hireDate";
import { Figures, useReport, YearSwitch } from "./Balances";
import { days } from "./rules";
import { Staff } from "./Staff";
import { LEAVE } from "./texts";

export function LeaveArea({ onRequest, history }: { onRequest: () => void; history: ReactNode }) {
  const perms = useStore(workspace, myPermissions);
  const manager = holds(perms, "MANAGE_LEAVE");
  const [tab, setTab] = useState<"mine" | "staff">("mine");
  const [year, setYear] = useState(() => Number(seoulToday().slice(0, 4)));
  return (
    <section>
      <div className="qw-tabs" role="tablist">
        <button type="button" role="tab" aria-selected={tab === "mine"} onClick={() => setTab("mine")}>
          {LEAVE.mine}
        </button>
        {manager && (
          <button type="button" role="tab" aria-selected={tab === "staff"} onClick={() => setTab("staff")}>
            {LEAVE.staff}
          </button>
        )}
      </div>
      <YearSwitch year={year} setYear={setYear} />
      {tab === "mine" || !manager ? (
        <MyLeave year={year} onRequest={onRequest} history={history} />
      ) : (
        <Staff year={year} setYear={setYear} />
      )}
    </section>
  );
}

function MyLeave({ year, onRequest, history }: { year: number; onRequest: () => void; history: ReactNode }) {
  const report = useReport(year, false);
  const meId = useStore(workspace, (s) => s.me?.user.id);
  const mine = report.data?.balances.find((b) => b.employee === meId) ?? report.data?.balances[0];
  return (
    <div>
      {report.loading && !report.data && <p>{KIT.loading}</p>}
      <Status error={report.error} />
      {mine && (
        <>
          <p>{mine.hire_date ? LEAVE.hired(mine.hire_date, mine.start ?? "", mine.end ?? "") : LEAVE.noHireDate}</p>
          <Figures b={mine} />
        </>
      )}
      <p className="qw-hint">{LEAVE.howCounted}</p>
      <h4>{LEAVE.requests}</h4>
      {history}
      <button type="button" onClick={onRequest}>
        {LEAVE.request}
      </button>
      <h4>{LEAVE.grants}</h4>
      {report.data && report.data.changes.length === 0 && <p>{LEAVE.noGrants}</p>}
      <ul className="qw-list">
        {report.data?.changes.map((c, i) => (
          <li key={i}>
            {days(c.previous)} → {days(c.allowance)} · {c.reason} · {c.actor} · {c.created_at}
          </li>
        ))}
      </ul>
    </div>
  );
}
