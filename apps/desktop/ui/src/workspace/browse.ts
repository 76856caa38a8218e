// The channel directory: the channels the server lists for browsing, as the view shows them.
import type { Channel } from "../model/types";

const collator = new Intl.Collator("ko");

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
