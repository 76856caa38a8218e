// Adds up the receipts of a document, leaving out likely duplicates until the user confirms.
import { amountValue, validAmount } from "./amount";

export interface TotalItem {
  id: string;
  amount: string;
  layout: Uint8Array;
  distinctFrom?: readonly string[];
}

/** Two fingerprints within this sum of absolute differences look like the same photo. */
export const LOOK_ALIKE = 18 * 512;

export function layoutDistance(a: Uint8Array, b: Uint8Array): number {
  if (a.length !== b.length) return Infinity;
  let d = 0;
  for (let i = 0; i < a.length; i++) d += Math.abs(a[i]! - b[i]!);
  return d;
}

export function receiptTotals(items: readonly TotalItem[]): {
  sum: number;
  complete: boolean;
  suspects: Record<string, number>;
} {
  let sum = 0;
  const suspects: Record<string, number> = {};
  items.forEach((item, i) => {
    if (!validAmount(item.amount)) return;
    const earlier = items
      .slice(0, i)
      .findIndex(
        (e) =>
          e.amount !== "" &&
          amountValue(e.amount) === amountValue(item.amount) &&
          !(item.distinctFrom ?? []).includes(e.id) &&
          layoutDistance(e.layout, item.layout) <= LOOK_ALIKE,
      );
    if (earlier >= 0) suspects[item.id] = earlier + 1;
    else sum += amountValue(item.amount);
  });
  const complete =
    Object.keys(suspects).length === 0 && items.every((x) => validAmount(x.amount)) && Number.isSafeInteger(sum);
  return { sum, complete, suspects };
}

/** The fingerprint of a photo drawn at 16 × 32: green channel, centred on 128, clamped. */
export function fingerprint(rgba: Uint8ClampedArray | Uint8Array): Uint8Array {
  const n = rgba.length / 4;
  let mean = 0;
  for (let i = 0; i < n; i++) mean += rgba[i * 4 + 1]!;
  mean /= n || 1;
  const out = new Uint8Array(n);
  for (let i = 0; i < n; i++) out[i] = Math.max(0, Math.min(255, Math.round(rgba[i * 4 + 1]! - mean + 128)));
  return out;
}

/** "1,234,567": thousands grouping as written in Korean. */
export const grouped = (n: number) => n.toLocaleString("ko-KR");
