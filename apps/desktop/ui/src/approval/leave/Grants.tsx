// A leave manager's grants: one employee's total for a period, or many employees' at once
// after a review of what changes.
import { useMemo, useState } from "react";
import { NAME_TAKEN, putGrants } from "../../data/approval";
import { useChange } from "../../data/query";
import { Head, Status } from "../../ui/kit";
import { Input } from "../../ui/Field";
import { Dialog } from "../../ui/Dialog";
import { Figures, YearSwitch } from "./Balances";
import { bulkStart, days, grantRefusal, reviewBulk, type Balance } from "./rules";
import { LEAVE } from "./texts";

function service(hire: string, today: string): string {
  const [hy, hm, hd] = hire.split("-").map(Number) as [number, number, number];
  const [ty, tm, td] = today.split("-").map(Number) as [number, number, number];
  let months = (ty - hy) * 12 + (tm - hm) - (td < hd ? 1 : 0);
  if (months < 0) months = 0;
  return LEAVE.service(Math.floor(months / 12), months % 12);
}

export function GrantDialog({
  balance: b,
  year,
  setYear,
  today,
  onClose,
}: {
  balance: Balance;
  year: number;
  setYear: (y: number) => void;
  today: string;
  onClose: () => void;
}) {
  const [amount, setAmount] = useState("");
  const [reason, setReason] = useState("");
  const [tried, setTried] = useState(false);
  const action = useChange({ taken: NAME_TAKEN });
  const refusal = grantRefusal(b, amount, reason);
  return (
    <Dialog form title={LEAVE.grantTitle} onClose={onClose}>
      <h3>{b.name}</h3>
      <YearSwitch year={year} setYear={setYear} />
      <p>{LEAVE.period(b.start ?? "", b.end ?? "")}</p>
      <Figures b={b} />
      {!b.hire_date ? (
        <p>{LEAVE.hireFirst}</p>
      ) : (
        <>
          <p>{LEAVE.tenure(b.hire_date, service(b.hire_date, today), today)}</p>
          {b.suggested !== null ? (
            <p>
              {LEAVE.suggestedFor(days(b.suggested))}{" "}
              <button
                type="button"
                className="secondary"
                onClick={() => {
                  setAmount(String(b.suggested! / 2));
                  if (!reason.trim()) setReason(LEAVE.suggestedReason);
                }}
              >
                {LEAVE.useSuggested}
              </button>
            </p>
          ) : (
            <p>{LEAVE.notSuggested}</p>
          )}
          <p className="qw-hint">{LEAVE.suggestionBasis}</p>
          <p className="qw-hint">{LEAVE.suggestionTotal}</p>
          <Input
            label={LEAVE.amount}
            placeholder={LEAVE.current(b.allowance / 2)}
            value={amount}
            onChange={setAmount}
          />
          <Input label={LEAVE.reason} maxLength={500} value={reason} onChange={setReason} />
          <Status error={tried ? (refusal ?? action.error) : action.error} note={action.note} />
          <div className="vq-dialog-actions">
            <button
              type="button"
              disabled={action.busy}
              onClick={() => {
                setTried(true);
                if (refusal) return;
                void action.run(async () => {
                  await putGrants(year, reason.trim(), [
                    {
                      employee: b.employee,
                      hire_date: b.hire_date,
                      previous: b.allowance,
                      allowance: Math.round(Number(amount) * 2),
                    },
                  ]);
                  onClose();
                });
              }}
            >
              {LEAVE.confirm}
            </button>
          </div>
        </>
      )}
    </Dialog>
  );
}

export function BulkGrant({ year, rows, onClose }: { year: number; rows: Balance[]; onClose: () => void }) {
  const [entered, setEntered] = useState<Record<string, string>>(() =>
    Object.fromEntries(rows.map((b) => [b.employee, String(bulkStart(b) / 2)])),
  );
  const [common, setCommon] = useState("");
  const [reason, setReason] = useState<string>(LEAVE.bulkReason(year));
  const [reviewing, setReviewing] = useState(false);
  const action = useChange({ taken: NAME_TAKEN });
  const review = useMemo(() => reviewBulk(rows, entered), [rows, entered]);
  const invalid = new Set(review.invalid);
  const fill = (f: (b: Balance) => string) => setEntered(Object.fromEntries(rows.map((b) => [b.employee, f(b)])));
  const changed = new Set(review.items.map((i) => i.employee));
  return (
    <Dialog form title={LEAVE.bulkTitle(year)} onClose={onClose} wide>
      {reviewing ? (
        <>
          <p>
            {LEAVE.reasonLine}
            {reason}
          </p>
          {review.decreases > 0 && <p className="qw-error">{LEAVE.decreases(review.decreases)}</p>}
          <table className="qw-sheet">
            <tbody>
              {rows
                .filter((b) => changed.has(b.employee))
                .map((b) => (
                  <tr key={b.employee}>
                    <td>{b.name}</td>
                    <td>{days(b.allowance)}</td>
                    <td>→ {days(review.items.find((i) => i.employee === b.employee)!.allowance)}</td>
                  </tr>
                ))}
            </tbody>
          </table>
          <Status error={action.error} note={action.note} />
          <div className="vq-dialog-actions">
            <button type="button" className="secondary" onClick={() => setReviewing(false)}>
              {LEAVE.edit}
            </button>
            <button
              type="button"
              disabled={action.busy || review.items.length === 0}
              onClick={() =>
                void action.run(async () => {
                  await putGrants(year, reason.trim(), review.items);
                  return LEAVE.confirmed(review.items.length);
                })
              }
            >
              {LEAVE.confirmBulk(review.items.length)}
            </button>
          </div>
        </>
      ) : (
        <>
          <p>
            {LEAVE.bulkIntroBefore}
            <b>{LEAVE.bulkIntroTotal}</b>
            {LEAVE.bulkIntroAfter}
          </p>
          <p className="qw-hint">{LEAVE.bulkBasis}</p>
          <div className="qw-row">
            <button type="button" className="secondary" onClick={() => fill((b) => String((b.suggested ?? 0) / 2))}>
              {LEAVE.fillSuggested}
            </button>
            <Input label={LEAVE.common} value={common} onChange={setCommon} />
            <button
              type="button"
              className="secondary"
              disabled={!common.trim()}
              onClick={() => fill(() => common.trim())}
            >
              {LEAVE.fillCommon}
            </button>
            <button type="button" className="secondary" onClick={() => fill((b) => String(b.allowance / 2))}>
              {LEAVE.fillOriginal}
            </button>
          </div>
          <Input label={LEAVE.commonReason} maxLength={500} value={reason} onChange={setReason} />
          <table className="qw-sheet">
            <Head cols={LEAVE.columns} />
            <tbody>
              {rows.map((b) => (
                <tr key={b.employee} className={invalid.has(b.employee) ? "qw-bad" : undefined}>
                  <td>{b.name}</td>
                  <td>{b.hire_date}</td>
                  <td>{days(b.used + b.reserved)}</td>
                  <td>{b.suggested !== null ? days(b.suggested) : LEAVE.none}</td>
                  <td>{days(b.allowance)}</td>
                  <td>
                    <input
                      aria-label={LEAVE.after(b.name)}
                      value={entered[b.employee] ?? ""}
                      onChange={(e) => setEntered((x) => ({ ...x, [b.employee]: e.target.value }))}
                    />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          {review.invalid.length > 0 && <p className="qw-error">{LEAVE.badAmounts}</p>}
          <p>{LEAVE.summary(rows.length, review.items.length)}</p>
          <div className="vq-dialog-actions">
            <button
              type="button"
              disabled={review.invalid.length > 0 || review.items.length === 0 || !reason.trim()}
              onClick={() => setReviewing(true)}
            >
              {LEAVE.review}
            </button>
          </div>
        </>
      )}
    </Dialog>
  );
}
