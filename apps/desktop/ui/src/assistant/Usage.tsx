// The usage tab (`LINES.usageTab`): requests, tokens and cost by feature and by person over a chosen period.
import { useState } from "react";
import { useUsage, type UsageRow } from "../data/assistant";
import { costText, usageLabel } from "./usage";
import { LINES, USAGE_TEXTS as U } from "./texts";
import { USAGE_PERIODS as PERIODS } from "./texts";

export const USAGE = { key: "usage", label: LINES.usageTab } as const;

export function totalText(features: readonly UsageRow[]): string {
  const requests = features.reduce((n, f) => n + f.requests, 0);
  const cost = features.reduce((n, f) => n + f.cost, 0);
  return U.total(requests, costText(cost));
}

export function UsageView() {
  const [days, setDays] = useState(30);
  const usage = useUsage(days);
  const data = usage.data ?? usage.error;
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
              <li key={u.user_id || i}>{U.byPerson(u.name || U.unknown, u.requests, costText(u.cost))}</li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
