// "AI 사용량": requests, tokens and cost by feature and by person over a chosen period.
import { useEffect, useState } from "react";
import { errorText } from "../contract/errors";
import { loadUsage } from "./api";
import { costText, usageLabel } from "./usage";

export const USAGE = { key: "usage", label: "AI 사용량" } as const;

const PERIODS: [number, string][] = [
  [1, "오늘"],
  [7, "최근 7일"],
  [30, "최근 30일"],
  [90, "최근 90일"],
];

const U = {
  feature: "기능",
  requests: "요청",
  tokens: "토큰 (입력/출력)",
  cost: "비용",
  byUser: "사용자별",
  unknown: "(알 수 없음)",
  loading: "불러오는 중…",
} as const;

export interface UsageRow {
  feature: string;
  requests: number;
  tokens_in: number;
  tokens_out: number;
  cost: number;
}

export interface UserUsage {
  user_id: string;
  name: string;
  requests: number;
  cost: number;
}

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const rows = (v: unknown): Record<string, unknown>[] =>
  Array.isArray(v) ? v.filter((r): r is Record<string, unknown> => !!r && typeof r === "object") : [];

/** The usage answer, read leniently: rows without a feature are skipped. */
export function readUsage(value: unknown): { features: UsageRow[]; users: UserUsage[] } {
  const v = (value && typeof value === "object" ? value : {}) as Record<string, unknown>;
  return {
    features: rows(v.features).flatMap((r) =>
      typeof r.feature === "string" && r.feature
        ? [
            {
              feature: r.feature,
              requests: num(r.requests),
              tokens_in: num(r.tokens_in),
              tokens_out: num(r.tokens_out),
              cost: num(r.cost),
            },
          ]
        : [],
    ),
    users: rows(v.users).map((r) => ({
      user_id: typeof r.user_id === "string" ? r.user_id : "",
      name: typeof r.name === "string" && r.name ? r.name : U.unknown,
      requests: num(r.requests),
      cost: num(r.cost),
    })),
  };
}

export function totalText(features: readonly UsageRow[]): string {
  const requests = features.reduce((n, f) => n + f.requests, 0);
  const cost = features.reduce((n, f) => n + f.cost, 0);
  return `요청 ${requests}회 · 약 ${costText(cost)}`;
}

export function UsageView() {
  const [days, setDays] = useState(30);
  const [data, setData] = useState<ReturnType<typeof readUsage> | string | null>(null);
  useEffect(() => {
    let live = true;
    setData(null);
    loadUsage(days).then(
      (v) => live && setData(readUsage(v)),
      (e: unknown) => live && setData(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [days]);
  return (
    <div className="qa-usage" role="tabpanel" aria-label={USAGE.label}>
      <select aria-label={USAGE.label} value={days} onChange={(e) => setDays(Number(e.target.value))}>
        {PERIODS.map(([d, label]) => (
          <option key={d} value={d}>
            {label}
          </option>
        ))}
      </select>
      {data === null ? (
        <p>{U.loading}</p>
      ) : typeof data === "string" ? (
        <p className="qa-error" role="alert">
          {data}
        </p>
      ) : (
        <>
          <p className="qa-total">{totalText(data.features)}</p>
          <table>
            <thead>
              <tr>
                <th>{U.feature}</th>
                <th>{U.requests}</th>
                <th>{U.tokens}</th>
                <th>{U.cost}</th>
              </tr>
            </thead>
            <tbody>
              {data.features.map((f) => (
                <tr key={f.feature}>
                  <td>{usageLabel(f.feature)}</td>
                  <td>{f.requests}</td>
                  <td>
                    {f.tokens_in}/{f.tokens_out}
                  </td>
                  <td>{costText(f.cost)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <h4>{U.byUser}</h4>
          <ul>
            {data.users.map((u, i) => (
              <li key={u.user_id || i}>
                {u.name} · {u.requests}회 · {costText(u.cost)}
              </li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
