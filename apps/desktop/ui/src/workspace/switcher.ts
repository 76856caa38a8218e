// The quick switcher's query parsing and ranking.
import type { Channel, Member, ReadState, User, Uuid } from "../model/types";
import { isUnread, type ById } from "../store/workspace";
import { channelTitle } from "../model/channels";

// search operators, Korean spellings among them, are keywords of the query and not words to mark
const OPERATOR = /^(from|in|has|is|before|after|이전|이후):/i;

/** The query's words, lower-cased: quoted phrases stay together, search operators are left out. */
export function queryWords(query: string): string[] {
  const words: string[] = [];
  for (const m of query.matchAll(/"([^"]*)"|(\S+)/g)) {
    const w = m[1] ?? m[2]!;
    if (m[2] !== undefined && OPERATOR.test(w)) continue;
    if (w.trim() !== "") words.push(w.toLowerCase());
  }
  return words;
}

export type SwitcherItem = { kind: "channel"; channel: Channel; title: string } | { kind: "person"; member: Member };

export interface SwitcherInput {
  channels: ById<Channel>;
  members: ById<Member>;
  reads: ById<ReadState>;
  meId: Uuid | null;
  me: User | null;
  hidden: ById<Uuid>;
}

const collator = new Intl.Collator("ko");
const desc = (a: string, b: string) => (a < b ? 1 : a > b ? -1 : 0);

function conversations(s: SwitcherInput): Channel[] {
  return Object.values(s.channels).filter((c) => {
    if (c.kind !== "dm") return true;
    if (!c.membership) return false;
    const upTo = s.hidden[c.id];
    const last = s.reads[c.id]?.last_message_id;
    return !upTo || (!!last && last > upTo);
  });
}

function personText(m: Member): string[] {
  const p = m.profile;
  const extra = [p.job_grade, p.title, p.email, p.responsibilities, p.work_location, p.department];
  return [m.user.display_name, m.user.username, ...extra.filter((x): x is string => typeof x === "string")];
}

/** What the switcher lists for a query: recent conversations when empty, else people and conversations. */
export function switcherItems(s: SwitcherInput, query: string): SwitcherItem[] {
  const title = (c: Channel) => channelTitle(c, s.meId, s.me);
  const asItem = (c: Channel): SwitcherItem => ({ kind: "channel", channel: c, title: title(c) });
  const words = queryWords(query);
  if (words.length === 0) {
    const rank = (c: Channel) => (c.membership || c.kind === "dm" ? 0 : 2) + (isUnread(s.reads[c.id]) ? 0 : 1);
    const last = (c: Channel) => s.reads[c.id]?.last_message_id ?? "";
    return conversations(s)
      .sort((a, b) => rank(a) - rank(b) || desc(last(a), last(b)))
      .slice(0, 10)
      .map(asItem);
  }
  const people = peopleMatching(s, query, 6);
  const listed = new Set(people.map((m) => m.user.id));
  const rooms = roomsMatching(s, query, 8, listed).map(asItem);
  return [...people.map((member): SwitcherItem => ({ kind: "person", member })), ...rooms];
}

/** People whose texts hold every word of the query: exact name first, then name prefix, then by name. */
export function peopleMatching(s: SwitcherInput, query: string, limit: number): Member[] {
  const words = queryWords(query);
  if (words.length === 0 || query.trim().startsWith("#")) return [];
  const q = words.join(" ");
  const order = (m: Member) => {
    const name = m.user.display_name.toLowerCase();
    return name === q ? 0 : name.startsWith(q) ? 1 : 2;
  };
  return Object.values(s.members)
    .filter((m) => !m.is_disabled && m.user.id !== s.meId)
    .filter((m) => {
      const texts = personText(m).map((t) => t.toLowerCase());
      return words.every((w) => texts.some((t) => t.includes(w)));
    })
    .sort((a, b) => order(a) - order(b) || collator.compare(a.user.display_name, b.user.display_name))
    .slice(0, limit);
}

/** Conversations whose title or topic holds every word (a leading "#" ignored), less direct messages with `skip`. */
export function roomsMatching(
  s: SwitcherInput,
  query: string,
  limit: number,
  skip: ReadonlySet<Uuid> = new Set(),
): Channel[] {
  const bare = queryWords(query)
    .map((w) => w.replace(/^#/, ""))
    .filter((w) => w !== "");
  const title = (c: Channel) => channelTitle(c, s.meId, s.me);
  return conversations(s)
    .filter((c) => !(c.kind === "dm" && (c.recipients ?? []).some((u) => skip.has(u.id))))
    .filter((c) => {
      const texts = [title(c), c.topic ?? ""].map((t) => t.toLowerCase());
      return bare.every((w) => texts.some((t) => t.includes(w)));
    })
    .slice(0, limit);
}
