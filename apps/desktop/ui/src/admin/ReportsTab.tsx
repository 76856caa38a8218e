// The chat reports tab: the open reports with their decisions, the closed ones, page by page.
import { useState } from "react";
import { decideReport, useReports } from "../data/admin";
import { useChange } from "../data/query";
import { Button } from "../ui/Button";
import { Status } from "../ui/kit";
import { ADMIN, REPORTS } from "./texts";

/** The server's page size: a full page may have more after it. */
const PAGE = 30;
const DECISIONS = Object.keys(REPORTS.decisions) as (keyof typeof REPORTS.decisions)[];

/** Which reports are shown (open or closed, from where) and deciding one. */
function useReportPages() {
  const [closed, setClosed] = useState(false);
  const [before, setBefore] = useState<string | null>(null);
  const list = useReports(closed, before);
  const action = useChange({ taken: ADMIN.nameTaken });
  const items = list.data ?? [];
  return {
    list,
    action,
    items,
    closed,
    show: (c: boolean) => {
      setClosed(c);
      setBefore(null);
    },
    next: items.length === PAGE ? () => setBefore(items[items.length - 1]!.id) : null,
    decide: (id: string, d: (typeof DECISIONS)[number]) =>
      void action.run(async () => {
        await decideReport(id, d);
        return REPORTS.decided(REPORTS.decisions[d]);
      }),
  };
}

export function ReportsTab() {
  const r = useReportPages();
  return (
    <section className="qw-panel">
      <div className="qw-row" role="group">
        <Button aria-pressed={!r.closed} onClick={() => r.show(false)}>
          {REPORTS.open}
        </Button>
        <Button aria-pressed={r.closed} onClick={() => r.show(true)}>
          {REPORTS.closed}
        </Button>
      </div>
      <ul className="qw-list">
        {r.items.map((report) => (
          <li key={report.id}>
            <span>{REPORTS.reasons[report.reason] ?? report.reason}</span>
            <span>{report.details}</span>
            {!r.closed && (
              <span className="qw-row-actions">
                {DECISIONS.map((d) => (
                  <Button key={d} disabled={r.action.busy} onClick={() => r.decide(report.id, d)}>
                    {REPORTS.decisions[d]}
                  </Button>
                ))}
              </span>
            )}
          </li>
        ))}
      </ul>
      {r.next && <Button onClick={r.next}>{ADMIN.next}</Button>}
      <Status error={r.list.error ?? r.action.error} note={r.action.note} />
    </section>
  );
}
