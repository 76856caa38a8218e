import { useMemo, useState, type ReactNode } from "react";
import { putGrants, useLeaveReportRead, type LeaveReport } from "../../data/approval";
import { useStore } from "../../store/store";
import { myPermissions, workspace } from "../../store/workspace";
import { holds } from "../../model/gates";
import { Status, toggled, Head, Search } from "../../ui/kit";
import { useApprovalChange } from "../../data/approval";
import { Check, Input, Select } from "../../ui/Field";
import { Dialog } from "../../ui/Dialog";
import { KIT } from "../../ui/texts";
import { unitAndBelow, unitChain } from "../../model/org";
import { seoulToday } from "../../model/hireDate";
import {
  bulkEligible,
  bulkStart,
  days,
  grantRefusal,
  readBalances,
  remaining,
  reviewBulk,
  type Balance,
} from "./rules";

function readReport(a: LeaveReport) {
  return { ...a, today: a.today || seoulToday(), balances: readBalances(a.balances) };
}

function useReport(year: number, all: boolean) {
  return useLeaveReportRead(year, all, readReport);
}

function YearSwitch({ year, setYear }: { year: number; setYear: (y: number) => void }) {
  const current = Number(seoulToday().slice(0, 4));
  return (
    <div className="qw-row">
      <button type="button" className="secondary" disabled={year <= 1900} onClick={() => setYear(year - 1)}>
        이전 연도
      </button>
      <span>{year}년 시작</span>
      <button type="button" className="secondary" disabled={year >= 2200} onClick={() => setYear(year + 1)}>
        다음 연도
      </button>
      <button type="button" className="secondary" onClick={() => setYear(current)}>
        현재
      </button>
    </div>
  );
}

function Figures({ b }: { b: Balance }) {
  const list: [string, number][] = [
    ["사용 가능", remaining(b)],
    ["부여", b.allowance],
    ["사용", b.used],
    ["결재 중", b.reserved],
    ["병가", b.sick],
    ["기타휴가", b.other],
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

export function LeaveArea({ onRequest, history }: { onRequest: () => void; history: ReactNode }) {
  const perms = useStore(workspace, myPermissions);
  const manager = holds(perms, "MANAGE_LEAVE");
  const [tab, setTab] = useState<"mine" | "staff">("mine");
  const [year, setYear] = useState(() => Number(seoulToday().slice(0, 4)));
  return (
    <section>
      <div className="qw-tabs" role="tablist">
        <button type="button" role="tab" aria-selected={tab === "mine"} onClick={() => setTab("mine")}>
          내 휴가
        </button>
        {manager && (
          <button type="button" role="tab" aria-selected={tab === "staff"} onClick={() => setTab("staff")}>
            직원별 연차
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
          <p>
            {mine.hire_date
              ? `입사일 ${mine.hire_date} · 사용 기간 ${mine.start ?? ""} ~ ${mine.end ?? ""}`
              : "입사일이 등록되지 않았습니다. 계정 담당자에게 요청하세요."}
          </p>
          <Figures b={mine} />
        </>
      )}
      <p className="qw-hint">
        연차와 반차는 상신 시 확보하고 최종 승인 시 차감합니다. 병가와 기타휴가는 별도로 집계합니다.
      </p>
      <h4>휴가 신청 내역</h4>
      {history}
      <button type="button" onClick={onRequest}>
        휴가 신청
      </button>
      <h4>연차 부여 이력</h4>
      {report.data && report.data.changes.length === 0 && <p>이 기간에 확정된 연차가 없습니다.</p>}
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

function Staff({ year, setYear }: { year: number; setYear: (y: number) => void }) {
  const report = useReport(year, true);
  const members = useStore(workspace, (s) => s.members);
  const units = useStore(workspace, (s) => s.orgUnits);
  const [unit, setUnit] = useState("");
  const [q, setQ] = useState("");
  const [ungranted, setUngranted] = useState(false);
  const [checked, setChecked] = useState<Set<string>>(new Set());
  const [granting, setGranting] = useState<Balance | null>(null);
  const [bulk, setBulk] = useState(false);
  const unitOf = (id: string) => members[id]?.profile.org_unit_id ?? null;
  const known = new Set(units.map((u) => u.id));
  const query = q.trim().toLowerCase();
  const shown = (report.data?.balances ?? []).filter((b) => {
    const u = unitOf(b.employee);
    if (unit === "none" && u && known.has(u)) return false;
    if (unit && unit !== "none" && !(u && unitAndBelow(units, unit).has(u))) return false;
    if (ungranted && b.allowance !== 0) return false;
    const username = members[b.employee]?.user.username ?? "";
    return !query || b.name.toLowerCase().includes(query) || username.toLowerCase().includes(query);
  });
  const eligible = shown.filter((b) => bulkEligible(b, year));
  const chosen = eligible.filter((b) => checked.has(b.employee));
  return (
    <div>
      <p className="qw-hint">선택한 해의 입사 기념일부터 1년간의 현황입니다. 직원을 선택해 부여 일수를 확정하세요.</p>
      <div className="qw-row">
        <Select
          label="부서 필터"
          value={unit}
          onChange={setUnit}
          options={[
            ["", "전체 부서"],
            ...units.map(
              (u) =>
                [
                  u.id,
                  unitChain(units, u.id)
                    .map((x) => x.name)
                    .join(" › "),
                ] as const,
            ),
            ["none", "미배정"],
          ]}
        />
        <Search label="직원 이름 또는 아이디" value={q} onChange={setQ} />
        <Check label="미부여만" checked={ungranted} onChange={setUngranted} />
      </div>
      <div className="qw-row">
        <Check
          label={`검색 결과 전체 ${eligible.length}명`}
          checked={eligible.length > 0 && chosen.length === eligible.length}
          onChange={(on) => setChecked(on ? new Set(eligible.map((b) => b.employee)) : new Set())}
        />
        <button type="button" className="secondary" onClick={() => setChecked(new Set())}>
          선택 해제
        </button>
        <button type="button" disabled={chosen.length === 0} onClick={() => setBulk(true)}>
          일괄 부여 ({chosen.length}명)
        </button>
      </div>
      <p className="qw-hint">입사일이 없거나 선택한 연도 이후에 입사한 직원은 일괄 부여에서 제외됩니다.</p>
      {report.loading && !report.data && <p>{KIT.loading}</p>}
      <Status error={report.error} />
      {report.data && shown.length === 0 && <p>해당 직원이 없습니다.</p>}
      <ul className="qw-list">
        {shown.map((b) => {
          const path = unitChain(units, unitOf(b.employee));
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
                {path.at(-1)?.name ?? "미배정"} · @{members[b.employee]?.user.username ?? ""}
              </span>
              <span>{b.hire_date ? `${b.start ?? ""} ~ ${b.end ?? ""}` : "입사일 미등록"}</span>
              <span>
                부여 {days(b.allowance)} · 사용 {days(b.used)} · 결재 중 {days(b.reserved)}
              </span>
              <span>
                {b.suggested !== null ? `추천 ${days(b.suggested)} · ` : ""}사용 가능 {days(remaining(b))}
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

function service(hire: string, today: string): string {
  const [hy, hm, hd] = hire.split("-").map(Number) as [number, number, number];
  const [ty, tm, td] = today.split("-").map(Number) as [number, number, number];
  let months = (ty - hy) * 12 + (tm - hm) - (td < hd ? 1 : 0);
  if (months < 0) months = 0;
  return `${Math.floor(months / 12)}년 ${months % 12}개월`;
}

function GrantDialog({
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
  const action = useApprovalChange();
  const refusal = grantRefusal(b, amount, reason);
  return (
    <Dialog form title="연차 부여 · 조정" onClose={onClose}>
      <h3>{b.name}</h3>
      <YearSwitch year={year} setYear={setYear} />
      <p>
        사용 기간 {b.start ?? ""} ~ {b.end ?? ""}
      </p>
      <Figures b={b} />
      {!b.hire_date ? (
        <p>사원관리에서 입사일을 먼저 등록해 주세요.</p>
      ) : (
        <>
          <p>
            입사일 {b.hire_date} · 근속 {service(b.hire_date, today)} ({today} 기준)
          </p>
          {b.suggested !== null ? (
            <p>
              해당 기간 추천 {days(b.suggested)}{" "}
              <button
                type="button"
                className="secondary"
                onClick={() => {
                  setAmount(String(b.suggested! / 2));
                  if (!reason.trim()) setReason("입사일 기준 연차 부여");
                }}
              >
                추천값 입력
              </button>
            </p>
          ) : (
            <p>추천 대상 기간이 아닙니다.</p>
          )}
          <p className="qw-hint">
            첫해는 매월 개근, 이후에는 출근율 80% 이상을 가정한 참고값입니다. 근태와 사내 기준을 확인한 후 확정하세요.
          </p>
          <p className="qw-hint">추천값은 이 기간의 총 부여 일수입니다. 기존 일수에 추가되지 않습니다.</p>
          <Input
            label="이 기간에 부여할 총 일수 (0.5일 단위)"
            placeholder={`현재 ${b.allowance / 2}`}
            value={amount}
            onChange={setAmount}
          />
          <Input label="부여·조정 사유 (본인에게 공개)" maxLength={500} value={reason} onChange={setReason} />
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
              부여 확정
            </button>
          </div>
        </>
      )}
    </Dialog>
  );
}

function BulkGrant({ year, rows, onClose }: { year: number; rows: Balance[]; onClose: () => void }) {
  const [entered, setEntered] = useState<Record<string, string>>(() =>
    Object.fromEntries(rows.map((b) => [b.employee, String(bulkStart(b) / 2)])),
  );
  const [common, setCommon] = useState("");
  const [reason, setReason] = useState(`${year}년 연차 정기 부여`);
  const [reviewing, setReviewing] = useState(false);
  const action = useApprovalChange();
  const review = useMemo(() => reviewBulk(rows, entered), [rows, entered]);
  const invalid = new Set(review.invalid);
  const fill = (f: (b: Balance) => string) => setEntered(Object.fromEntries(rows.map((b) => [b.employee, f(b)])));
  const changed = new Set(review.items.map((i) => i.employee));
  return (
    <Dialog form title={`${year}년 연차 일괄 부여`} onClose={onClose} wide>
      {reviewing ? (
        <>
          <p>
            {"부여 사유\u3000"}
            {reason}
          </p>
          {review.decreases > 0 && <p className="qw-error">{review.decreases}명의 부여 일수가 줄어듭니다.</p>}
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
              수정
            </button>
            <button
              type="button"
              disabled={action.busy || review.items.length === 0}
              onClick={() =>
                void action.run(async () => {
                  await putGrants(year, reason.trim(), review.items);
                  return `${review.items.length}명의 연차를 확정했습니다.`;
                })
              }
            >
              {review.items.length}명 부여 확정
            </button>
          </div>
        </>
      ) : (
        <>
          <p>
            직원별 입사 기념일부터 1년간 사용할 <b>총 일수</b>입니다. 기존 부여 일수는 유지하고 미부여 직원만 추천값으로
            채웠습니다.
          </p>
          <p className="qw-hint">
            추천값은 첫해 매월 개근, 이후 출근율 80% 이상을 가정합니다. 사내 기준과 근태를 확인하세요.
          </p>
          <div className="qw-row">
            <button type="button" className="secondary" onClick={() => fill((b) => String((b.suggested ?? 0) / 2))}>
              개인별 추천값 입력
            </button>
            <Input label="공통 일수" value={common} onChange={setCommon} />
            <button
              type="button"
              className="secondary"
              disabled={!common.trim()}
              onClick={() => fill(() => common.trim())}
            >
              동일 일수 적용
            </button>
            <button type="button" className="secondary" onClick={() => fill((b) => String(b.allowance / 2))}>
              원래 값
            </button>
          </div>
          <Input label="공통 사유 (직원 본인에게 공개)" maxLength={500} value={reason} onChange={setReason} />
          <table className="qw-sheet">
            <Head cols={["직원 · 부서", "입사일", "사용 + 대기", "추천", "기존", "변경 후"]} />
            <tbody>
              {rows.map((b) => (
                <tr key={b.employee} className={invalid.has(b.employee) ? "qw-bad" : undefined}>
                  <td>{b.name}</td>
                  <td>{b.hire_date}</td>
                  <td>{days(b.used + b.reserved)}</td>
                  <td>{b.suggested !== null ? days(b.suggested) : "—"}</td>
                  <td>{days(b.allowance)}</td>
                  <td>
                    <input
                      aria-label={`${b.name} 변경 후`}
                      value={entered[b.employee] ?? ""}
                      onChange={(e) => setEntered((x) => ({ ...x, [b.employee]: e.target.value }))}
                    />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          {review.invalid.length > 0 && (
            <p className="qw-error">
              표시된 일수를 확인하세요. 사용 및 결재 중인 일수 이상으로 0.5일 단위로 입력하세요.
            </p>
          )}
          <p>
            선택 {rows.length}명 · 변경 {review.items.length}명 · 동일 일수 제외 {rows.length - review.items.length}명
          </p>
          <div className="vq-dialog-actions">
            <button
              type="button"
              disabled={review.invalid.length > 0 || review.items.length === 0 || !reason.trim()}
              onClick={() => setReviewing(true)}
            >
              변경 내역 확인
            </button>
          </div>
        </>
      )}
    </Dialog>
  );
}
