// A year's leave report and the pieces every leave screen shows of it: the year it starts in,
// and one employee's figures.
import { useLeaveReportRead, type LeaveReport } from "../../data/approval";
import { seoulToday } from "../../model/hireDate";
import { days, readBalances, remaining, type Balance } from "./rules";
import { LEAVE } from "./texts";

function readReport(a: LeaveReport) {
  return { ...a, today: a.today || seoulToday(), balances: readBalances(a.balances) };
}

/** The leave report of a year: one's own, or with `all` everyone's. */
export function useReport(year: number, all: boolean) {
  return useLeaveReportRead(year, all, readReport);
}

export function YearSwitch({ year, setYear }: { year: number; setYear: (y: number) => void }) {
  const current = Number(seoulToday().slice(0, 4));
  return (
    <div className="qw-row">
      <button type="button" className="secondary" disabled={year <= 1900} onClick={() => setYear(year - 1)}>
        {LEAVE.prevYear}
      </button>
      <span>{LEAVE.yearStart(year)}</span>
      <button type="button" className="secondary" disabled={year >= 2200} onClick={() => setYear(year + 1)}>
        {LEAVE.nextYear}
      </button>
      <button type="button" className="secondary" onClick={() => setYear(current)}>
        {LEAVE.thisYear}
      </button>
    </div>
  );
}

export function Figures({ b }: { b: Balance }) {
  const F = LEAVE.figures;
  const list: [string, number][] = [
    [F.available, remaining(b)],
    [F.granted, b.allowance],
    [F.used, b.used],
    [F.pending, b.reserved],
    [F.sick, b.sick],
    [F.other, b.other],
  ];
  return (
    <div className="qw-row">
      {list.map(([label, v]) => (
        <div key={label} className="qw-figure" data-testid="leave-figure">
          <span>{label}</span>
          <b>{days(v)}</b>
        </div>
      ))}
    </div>
  );
}
