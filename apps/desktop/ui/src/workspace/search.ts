// The search view's query building, tabs and remembered searches.
import type { Message } from "../model/types";
import { localDate } from "../model/dates";
import type { SearchTab } from "../store/search";
import { SEARCH as T } from "./texts";

const TAB_ORDER: readonly SearchTab[] = ["all", "messages", "files", "channels", "people"];
export const TABS: [SearchTab, string][] = TAB_ORDER.map((tab) => [tab, T.tabs[tab]]);

/** Period filters: days back, appended to the query as "after:" + that date. */
export const PERIODS: [number | null, string][] = [
  [null, T.periods.all],
  [0, T.periods.today],
  [7, T.periods.week],
  [30, T.periods.month],
  [365, T.periods.year],
];

export const PAGE = 20;
/** How many of each kind the "all" tab shows. */
export const ALL_LIMITS = { people: 6, channels: 4, messages: 5, files: 5 } as const;

export function daysAgo(now: number, days: number): number {
  const d = new Date(now);
  d.setDate(d.getDate() - days);
  return d.getTime();
}

/** The query as sent: the typed text and, with a period, "after:" its first day. */
export function queryWithPeriod(q: string, period: number | null, now: number): string {
  const text = q.trim();
  return period === null ? text : `${text} after:${localDate(daysAgo(now, period))}`.trim();
}

/** The operator tips of the start screen: the text each inserts, and its label. */
export function operatorTips(now: number): [string, string][] {
  const L = T.operators;
  // the operators and their values are the server's search keywords, not texts of this window
  return [
    ["from:@", L.from],
    ["in:#", L.in],
    // eslint-disable-next-line texts/in-texts-module -- a server keyword
    ["has:파일", L.file],
    // eslint-disable-next-line texts/in-texts-module -- a server keyword
    ["has:링크", L.link],
    // eslint-disable-next-line texts/in-texts-module -- a server keyword
    ["is:주제", L.thread],
    [`after:${localDate(daysAgo(now, 7))}`, L.after],
    [`before:${localDate(now)}`, L.before],
    ['""', L.phrase],
  ];
}

export const RECENT_KEY = "qm.recentSearches";
const RECENT_MAX = 8;

/** The recent searches with one more in front (moved there when already listed), at most 8. */
export function withRecent(list: readonly string[], q: string): string[] {
  const text = q.trim();
  if (text === "") return [...list];
  return [text, ...list.filter((x) => x !== text)].slice(0, RECENT_MAX);
}

export function parseRecent(text: string | null): string[] {
  try {
    const v = JSON.parse(text ?? "[]") as unknown;
    return Array.isArray(v) ? v.filter((x): x is string => typeof x === "string").slice(0, RECENT_MAX) : [];
  } catch {
    return [];
  }
}

export interface SearchFile {
  id: string;
  filename: string;
  size?: number;
  channel_id?: string;
  message_id?: string;
}

/** One page of hits as the server answers: the list under its kind's key, and the total when given. */
export function hitsOf<T>(answer: unknown, key: "messages" | "files"): { items: T[]; total: number } {
  const a = (answer ?? {}) as Record<string, unknown>;
  const list = Array.isArray(answer) ? answer : a[key];
  const items = (Array.isArray(list) ? list : []) as T[];
  return { items, total: typeof a.total === "number" ? a.total : items.length };
}

export type MessageHit = Message;

/** Splits a text around the query's words so that the matches can be marked. */
export function highlight(text: string, words: readonly string[]): { text: string; hit: boolean }[] {
  const wanted = words.filter((w) => w !== "").map((w) => w.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"));
  if (wanted.length === 0) return [{ text, hit: false }];
  const re = new RegExp(`(${wanted.join("|")})`, "gi");
  return text
    .split(re)
    .filter((part) => part !== "")
    .map((part) => ({ text: part, hit: wanted.some((w) => new RegExp(`^${w}$`, "i").test(part)) }));
}
