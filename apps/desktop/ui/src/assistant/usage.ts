// Labels of the assistant's usage figures, by the feature key the server reports.
import { USAGE_FIXED, USAGE_LABELS } from "./texts";

const FIX = "_fix";

/** The label of a feature key; a known key with "_fix" appended is its word-correction pass. */
export function usageLabel(key: string): string {
  const known = Object.hasOwn(USAGE_LABELS, key) ? USAGE_LABELS[key] : undefined;
  if (known !== undefined) return known;
  if (key.endsWith(FIX)) {
    const base = key.slice(0, -FIX.length);
    if (Object.hasOwn(USAGE_LABELS, base)) return USAGE_FIXED(USAGE_LABELS[base]!);
  }
  return key;
}

/** A cost as "$" with four decimals. */
export const costText = (cost: number) => "$" + (Number.isFinite(cost) ? cost : 0).toFixed(4);
