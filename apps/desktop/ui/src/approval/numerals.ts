// Amounts written out in Korean numerals, as on an expense voucher.
import { NUMERALS } from "./texts";

/* eslint-disable texts/in-texts-module -- the numerals and their places are what the conversion writes, not texts of a screen */
const DIGITS = "영일이삼사오육칠팔구";
const PLACES = ["", "십", "백", "천"];
const GROUPS = ["", "만", "억", "조"];
/* eslint-enable texts/in-texts-module */

export function koreanNumerals(n: number): string {
  if (!Number.isSafeInteger(n) || n <= 0) return "";
  const digits = String(n);
  const groups: string[] = [];
  for (let end = digits.length; end > 0; end -= 4) groups.unshift(digits.slice(Math.max(0, end - 4), end));
  let out = "";
  groups.forEach((g, gi) => {
    const word = GROUPS[groups.length - 1 - gi];
    if (word === undefined) return;
    let text = "";
    const pad = g.padStart(4, "0");
    for (let i = 0; i < 4; i++) {
      const d = Number(pad[i]);
      if (d === 0) continue;
      const place = PLACES[3 - i]!;
      text += (d === 1 && place !== "" ? "" : DIGITS.charAt(d)) + place;
    }
    if (text !== "") out += text + word;
  });
  return out;
}

/** A year-month-day date written out with its year, month and day words; "—" when missing. */
export function koreanDate(date: string | null | undefined): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(date ?? "");
  if (!m) return "—";
  return NUMERALS.date(m[1]!, Number(m[2]), Number(m[3]));
}

/** The voucher's amount line. */
export function amountLine(n: number): string {
  return NUMERALS.amount(koreanNumerals(n), n.toLocaleString("ko-KR"));
}
