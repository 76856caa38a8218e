// Reads a receipt's total amount out of recognised text.

/** Decimal digits whose value is a safe integer above 0; anything else is no amount. */
export function validAmount(s: unknown): boolean {
  if (typeof s !== "string" || !/^\d+$/.test(s)) return false;
  const n = Number(s);
  return Number.isSafeInteger(n) && n > 0;
}

export const amountValue = (s: string): number => (validAmount(s) ? Number(s) : 0);

/* eslint-disable texts/in-texts-module -- the words receipts print beside their totals, looked for or passed over: what is read, not texts */
const TIERS: readonly RegExp[] = [
  /실제?결제금액|최종결제금액|총결제금액|결제금액|결제합계|승인금액|청구금액|받을금액|결제할금액|AMOUNTDUE|GRANDTOTAL/,
  /총합계|합계금액|총금액|총액|합계|TOTAL/,
];
const SKIP = [
  "소계",
  "SUBTOTAL",
  "할인",
  "취소",
  "환불",
  "면세",
  "부가세",
  "공급가",
  "과세",
  "포인트",
  "USD",
  "$",
  "€",
  "¥",
];
/* eslint-enable texts/in-texts-module */
const VALUE = /^(?:KRW|₩|￦|W)?(\d{1,3}(?:,\d{3})+|\d{1,12})(?:원|KRW)?\**$/;

export function receiptAmount(text: string): string {
  const lines = text
    .normalize("NFKC")
    .toUpperCase()
    .split(/\r\n|\r|\n/)
    .map((l) => l.replace(/\s+/g, ""))
    .filter((l) => l !== "");
  for (const tier of TIERS) {
    const found = new Set<string>();
    lines.forEach((line, i) => {
      if (SKIP.some((w) => line.includes(w))) return;
      const m = tier.exec(line);
      if (!m) return;
      let rest = line.slice(m.index + m[0].length).replace(/^[:=＊*·]+/, "");
      if (rest === "") rest = lines[i + 1] ?? "";
      const v = VALUE.exec(rest);
      if (!v) return;
      const digits = v[1]!.replace(/,/g, "");
      if (validAmount(digits)) found.add(String(Number(digits)));
    });
    if (found.size === 1) return [...found][0]!;
    if (found.size > 1) return "";
  }
  return "";
}
