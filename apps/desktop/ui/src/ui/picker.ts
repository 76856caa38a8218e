// Which people a person picker shows for what was typed into its search field.
import type { Member } from "../model/types";

/** The typed words, lower-cased; a leading "@" asks for a user name and is not part of it. */
function words(query: string): string[] {
  return query
    .toLowerCase()
    .split(/\s+/)
    .map((w) => w.replace(/^@/, ""))
    .filter((w) => w !== "");
}

/**
 * The people whose display name or user name holds every word of the query: the exact name
 * first, then names that begin with the query, then the others, each group in the order
 * given. An empty query keeps everyone.
 */
export function pickerMatches(people: readonly Member[], query: string): readonly Member[] {
  const ws = words(query);
  if (ws.length === 0) return people;
  const whole = ws.join(" ");
  const rank = (m: Member) => {
    const name = m.user.display_name.toLowerCase();
    return name === whole ? 0 : name.startsWith(whole) ? 1 : 2;
  };
  return people
    .filter((m) => {
      const texts = [m.user.display_name.toLowerCase(), m.user.username.toLowerCase()];
      return ws.every((w) => texts.some((t) => t.includes(w)));
    })
    .map((m) => [rank(m), m] as const)
    .sort((a, b) => a[0] - b[0])
    .map(([, m]) => m);
}
