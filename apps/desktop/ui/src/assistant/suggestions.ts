// Suggestions the assistant found in messages: loaded per channel once it is opened (again
// after a reconnection), added and closed by events, accepted or dismissed by the user.
import { checkedOr } from "../data/query";
import {
  acceptSuggestionRequest,
  dismissSuggestionRequest,
  loadSuggestionList,
  Suggestion as SuggestionRecord,
  type Suggestion,
} from "../data/assistant";
import type { EventDraft } from "../model/calendar";
import { localTime } from "../model/dates";
import { createStore } from "../store/store";
import { featureSinks, workspace } from "../store/workspace";
import { onUserChange } from "../store/userChange";
import { LINES } from "./texts";

export type { Suggestion };

const str = (v: unknown) => (typeof v === "string" ? v : "");

/**
 * A suggestion as the server records it (the event stream and the channel's list carry the same
 * record), or null for one without an id or of a kind this view does not know.
 */
export function readSuggestion(value: unknown): Suggestion | null {
  return checkedOr(SuggestionRecord, value, null);
}

export const suggestionStore = createStore<{ byId: Record<string, Suggestion>; loaded: Record<string, true> }>({
  byId: {},
  loaded: {},
});

function keep(s: Suggestion): void {
  if (suggestionStore.get().byId[s.id]) return;
  suggestionStore.set((st) => ({ byId: { ...st.byId, [s.id]: s } }));
}

export function addSuggestion(value: unknown): void {
  const s = readSuggestion(value);
  if (s) keep(s);
}

export function removeSuggestion(id: string): void {
  if (!suggestionStore.get().byId[id]) return;
  suggestionStore.set((st) => ({ byId: Object.fromEntries(Object.entries(st.byId).filter(([k]) => k !== id)) }));
}

/** Loads a channel's suggestions the first time it is opened in this connection. */
export async function loadSuggestions(channelId: string): Promise<void> {
  if (suggestionStore.get().loaded[channelId]) return;
  suggestionStore.set((st) => ({ loaded: { ...st.loaded, [channelId]: true } }));
  try {
    const list = await loadSuggestionList(channelId);
    if (!suggestionStore.get().loaded[channelId]) return;
    list.forEach(keep);
  } catch (e) {
    console.warn("suggestions not loaded", e);
  }
}

/** Adding it as a task (`SUGGESTION_TEXTS.task`) and the event form's save: accepts it on the server, then it goes. */
export async function acceptSuggestion(id: string): Promise<void> {
  await acceptSuggestionRequest(id);
  removeSuggestion(id);
}

/** Dismissing it (`SUGGESTION_TEXTS.dismiss`): goes at once; the server is told, and a failure there changes nothing. */
export function dismissSuggestion(id: string): void {
  removeSuggestion(id);
  dismissSuggestionRequest(id).catch(() => undefined);
}

const day = (d: Date) => `${d.getMonth() + 1}/${d.getDate()}(${LINES.weekdays[d.getDay()]!})`;

/** The " · " part after the title: a task's due day, an event's day and time. */
export function whenText(s: Suggestion): string {
  const text = s.kind === "task" ? s.due : s.start;
  // a due day has no time of day: it is that day here, whatever the time zone
  const date = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  const at = date ? new Date(Number(date[1]), Number(date[2]) - 1, Number(date[3])) : new Date(text);
  if (Number.isNaN(at.getTime())) return "";
  if (s.kind === "task") return LINES.dueBy(day(at));
  if (s.all_day) return LINES.allDay(day(at));
  return `${day(at)} ${localTime(at)}`;
}

/** The event form's prefill: one hour long when the suggestion gives no end. */
export function eventDraft(s: Suggestion): EventDraft {
  const start = new Date(s.start);
  const end = s.end ? s.end : Number.isNaN(start.getTime()) ? "" : new Date(start.getTime() + 3_600_000).toISOString();
  return { title: s.title, start: s.start, end, all_day: s.all_day, location: s.location, attendees: s.attendees };
}

featureSinks.set("ai_suggestion", addSuggestion);
featureSinks.set("ai_suggestion_closed", (d) => removeSuggestion(str((d as { id?: unknown } | null)?.id)));

// a reconnection loads every channel again when it is next opened
let conn = workspace.get().conn;
workspace.subscribe(() => {
  const now = workspace.get().conn;
  if (now === conn) return;
  conn = now;
  if (now === "connected") suggestionStore.set({ loaded: {} });
});
onUserChange(() => suggestionStore.replace({ byId: {}, loaded: {} }));
