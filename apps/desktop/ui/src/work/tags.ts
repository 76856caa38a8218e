// Context tags of tasks: "@" and a word, spaces made underscores.
import { TAG_EDIT } from "./texts";

export const TAG_LENGTH = 30;
export const TAGS_PER_TASK = 10;
export const DEFAULT_TAGS = TAG_EDIT.defaults;

/** A tag from typed text, or null when nothing is left of it. */
export function normalizeTag(input: string): string | null {
  const t = input.trim().replace(/\s+/g, "_");
  if (t === "") return null;
  const tag = Array.from(t.startsWith("@") ? t : "@" + t)
    .slice(0, TAG_LENGTH)
    .join("");
  return tag === "@" ? null : tag;
}

/** The task's tags with `input` added: no duplicates, at most ten. */
export function addTag(tags: readonly string[], input: string): string[] {
  const tag = normalizeTag(input);
  if (!tag || tags.includes(tag) || tags.length >= TAGS_PER_TASK) return [...tags];
  return [...tags, tag];
}

const collator = new Intl.Collator("ko");

/** Tags of the open tasks, most used first (ties in Korean order), then the unused defaults. */
export function suggestedTags(tasks: readonly { status: string; contexts?: readonly string[] | null }[]): string[] {
  const counts = new Map<string, number>();
  for (const t of tasks) {
    if (t.status === "done") continue;
    for (const c of new Set(t.contexts ?? [])) counts.set(c, (counts.get(c) ?? 0) + 1);
  }
  const used = [...counts].sort((a, b) => b[1] - a[1] || collator.compare(a[0], b[0])).map(([c]) => c);
  return [...used, ...DEFAULT_TAGS.filter((d) => !counts.has(d))];
}
