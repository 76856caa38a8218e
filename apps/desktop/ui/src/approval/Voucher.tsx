import { Head } from "../ui/kit";
import type { ApprovalDocument } from "./model";
import { amountLine, koreanDate } from "./numerals";
import { A, DETAIL, VOUCHER } from "./texts";
import { EXPENSE_FIELDS as F, VOUCHER_ROLES } from "./fields";

/** The signature columns: the roles each stands for, and its heading when none of them is on the line. */
const COLUMNS = VOUCHER_ROLES.map((names) => [names, names.join(" · ")] as const);
/** The fields the voucher lays out itself; the others are listed after them. */
const HIDDEN = new Set<string>(Object.values(F));

function signState(d: ApprovalDocument, i: number): string {
  const h = d.history.find((x) => x.actor === d.approvers[i] && (x.action === "approve" || x.action === "reject"));
  if (h) return h.action === "approve" ? DETAIL.approved : DETAIL.rejected;
  if (d.status !== "pending") return VOUCHER.none;
  return i === d.current_step - 1 ? VOUCHER.waiting : i > d.current_step - 1 ? DETAIL.upcoming : VOUCHER.none;
}

/** The printable expense voucher of a built-in expense document. */
export function Voucher({ doc }: { doc: ApprovalDocument }) {
  const first = (label: string) => doc.answers.find((a) => a.row === 1 && a.label === label)?.value ?? "";
  const total = Number(first(F.total)) || 0;
  const rows = [...new Set(doc.answers.map((a) => a.row))].sort((a, b) => a - b);
  const at = (row: number, label: string) => doc.answers.find((a) => a.row === row && a.label === label)?.value ?? "";
  const lines = rows.map((r) => [at(r, F.description), at(r, F.amount), at(r, F.note)]);
  while (lines.length < 7) lines.push(["", "", ""]);
  const roles = doc.approver_roles ?? [];
  const others = doc.answers.filter((a) => a.row === 1 && a.value && !HIDDEN.has(a.label));
  const date = koreanDate(first(F.proposed));
  return (
    <div className="qw-voucher" data-testid="expense-voucher">
      {roles.length > 0 ? (
        <table className="qw-sheet">
          <tbody>
            <tr>
              {COLUMNS.map(([names, fallback]) => {
                const present = names.filter((n) => roles.includes(n));
                return <th key={fallback}>{present.length > 0 ? present.join(" · ") : fallback}</th>;
              })}
            </tr>
            <tr>
              {COLUMNS.map(([names, fallback]) => {
                const i = roles.findIndex((r) => names.includes(r));
                return (
                  <td key={fallback}>
                    {i < 0 ? VOUCHER.none : `${doc.approver_names[i] ?? VOUCHER.unnamed} · ${signState(doc, i)}`}
                  </td>
                );
              })}
            </tr>
          </tbody>
        </table>
      ) : (
        <p>
          {VOUCHER.line}
          {doc.approver_names.join(" → ")}
        </p>
      )}
      <h3>{VOUCHER.title}</h3>
      {total > 0 && <p>{amountLine(total)}</p>}
      <dl className="vq-facts">
        <dt>{F.subject}</dt>
        <dd>{first(F.subject)}</dd>
        <dt>{F.item}</dt>
        <dd>{first(F.item)}</dd>
        <dt>{VOUCHER.proposed}</dt>
        <dd>{date}</dd>
        <dt>{VOUCHER.resolved}</dt>
        <dd>{date}</dd>
        {others.map((a) => (
          <div key={a.label} style={{ display: "contents" }}>
            <dt>{a.label}</dt>
            <dd>{a.value}</dd>
          </div>
        ))}
      </dl>
      <table className="qw-sheet">
        <caption>{VOUCHER.details}</caption>
        <Head cols={VOUCHER.columns} />
        <tbody>
          {lines.map((l, i) => (
            <tr key={i}>
              <td>{l[0]}</td>
              <td>{l[1] ? Number(l[1]).toLocaleString("ko-KR") : ""}</td>
              <td>{l[2]}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p>{A.expenseBody}</p>
      <p>{date}</p>
      <p>
        {VOUCHER.receiver}
        {doc.requester_name}
        {VOUCHER.seal}
      </p>
      <p className="qw-hint">{A.company}</p>
    </div>
  );
}
