// Leave balances and the checks of a grant. Amounts travel in half days and are shown in days.
import * as v from "valibot";
import { finite, listBy, num, orNull } from "../lenient";
import { A } from "../texts";
import { GRANT_REFUSALS, LEAVE } from "./texts";

// an empty date is none
const dateOrNull = v.fallback(
  v.pipe(
    v.nullable(v.string()),
    v.transform((d) => d || null),
  ),
  null,
);

export interface Balance {
  employee: string;
  name: string;
  hire_date: string | null;
  start: string | null;
  end: string | null;
  months: number;
  allowance: number;
  used: number;
  reserved: number;
  sick: number;
  other: number;
  suggested: number | null;
}

/** Half days shown as days: 3 reads as 1.5 days. */
export const days = (halfDays: number) => LEAVE.days(halfDays / 2);

export const remaining = (b: Pick<Balance, "allowance" | "used" | "reserved">) => b.allowance - b.used - b.reserved;

/** An entered amount in days as half days, or null when it is not a valid amount. */
export function halfDaysOf(text: string): number | null {
  const t = text.trim();
  if (t === "" || !/^\d+(\.\d+)?$/.test(t)) return null;
  const twice = Number(t) * 2;
  if (!Number.isInteger(twice) || twice < 0 || twice > 732) return null;
  return twice;
}

/** The refusal of one grant, or null. */
export function grantRefusal(b: Balance, amount: string, reason: string): string | null {
  const half = halfDaysOf(amount);
  if (half === null) return GRANT_REFUSALS.amount;
  if (half < b.used + b.reserved) return GRANT_REFUSALS.belowUsed;
  if (half === b.allowance) return GRANT_REFUSALS.unchanged;
  if (!reason.trim()) return GRANT_REFUSALS.reason;
  return null;
}

/** Only employees hired in or before the chosen year can join a bulk grant. */
export function bulkEligible(b: Pick<Balance, "hire_date">, year: number): boolean {
  return !!b.hire_date && Number(b.hire_date.slice(0, 4)) <= year;
}

/** The amount a bulk grant starts from: the current allowance, else the suggestion, else 0. */
export const bulkStart = (b: Balance) => (b.allowance > 0 ? b.allowance : (b.suggested ?? 0));

export interface BulkReview {
  items: { employee: string; hire_date: string | null; previous: number; allowance: number }[];
  invalid: string[];
  decreases: number;
}

/** Reviews the bulk sheet: the changed rows, the invalid ones and how many go down. */
export function reviewBulk(rows: readonly Balance[], entered: Record<string, string>): BulkReview {
  const items: BulkReview["items"] = [];
  const invalid: string[] = [];
  let decreases = 0;
  for (const b of rows) {
    const half = halfDaysOf(entered[b.employee] ?? "");
    if (half === null || half < b.used + b.reserved) {
      invalid.push(b.employee);
      continue;
    }
    if (half === b.allowance) continue;
    if (half < b.allowance) decreases++;
    items.push({ employee: b.employee, hire_date: b.hire_date, previous: b.allowance, allowance: half });
  }
  return { items, invalid, decreases };
}

const Balance = v.object({
  employee: v.string(),
  name: v.fallback(v.pipe(v.string(), v.nonEmpty()), A.deletedUser),
  hire_date: dateOrNull,
  start: dateOrNull,
  end: dateOrNull,
  months: num(0),
  allowance: num(0),
  used: num(0),
  reserved: num(0),
  sick: num(0),
  other: num(0),
  suggested: orNull(finite),
});

/** The balances of a report that name their employee; the others are skipped. */
export const readBalances = (x: unknown): Balance[] => v.parse(listBy("employee", Balance), x);

/** The print form cannot be printed while its end date lies before its start date. */
export function printRefusal(start: string, end: string): string | null {
  return start && end && end < start ? GRANT_REFUSALS.printDates : null;
}
