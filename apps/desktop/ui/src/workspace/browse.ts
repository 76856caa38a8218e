// The channel directory: the channels the server lists for browsing, as the view shows them.
import type { Channel } from "../model/types";

const collator = new Intl.Collator("ko");

/** Reads the directory's answer: channel records, anything else left out. */
export function directoryChannels(answer: unknown): Channel[] {
  if (!Array.isArray(answer)) return [];
  const out: Channel[] = [];
  for (const item of answer as unknown[]) {
    if (!item || typeof item !== "object") continue;
    const c = item as Partial<Channel>;
    if (typeof c.id !== "string" || typeof c.name !== "string" || c.kind === "dm") continue;
    out.push({ ...(c as Channel), membership: c.membership ?? null });
  }
  return out;
}

/**
 * The channels whose name or topic holds every word of the query (a leading "#" of a word
 * ignored), by name in Korean order.
 */
export function directoryRows(channels: readonly Channel[], query: string): Channel[] {
  const words = query
    .toLowerCase()
    .split(/\s+/)
    .map((w) => w.replace(/^#/, ""))
    .filter(Boolean);
  return channels
    .filter((c) => {
      const text = `${c.name}\n${c.topic ?? ""}`.toLowerCase();
      return words.every((w) => text.includes(w));
    })
    .sort((a, b) => collator.compare(a.name, b.name));
}
