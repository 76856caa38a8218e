// Meeting notes as the interface holds them: one note per channel, its lines in spoken order,
// kept current from the live-note reads and the event stream.
import { createStore } from "../../store/store";
import { featureSinks, workspace } from "../../store/workspace";
import { onUserChange } from "../../store/userChange";
import { insertLine, type NoteLine } from "./captions";
import { RECORD_LINES } from "../texts";

export interface VoiceNote {
  id: string;
  channel_id: string;
  status: string;
  title: string;
  summary: string;
  error: string;
  starter_name: string;
  /** Start time in milliseconds (0 when unknown). */
  started: number;
  lines: NoteLine[];
}

const str = (v: unknown) => (typeof v === "string" ? v : "");
const time = (v: unknown) => (typeof v === "number" ? v : typeof v === "string" ? Date.parse(v) || 0 : 0);
const rec = (v: unknown) => (v && typeof v === "object" ? (v as Record<string, unknown>) : {});

/**
 * A line of the record; without an id it is skipped. The event stream's lines carry only the
 * speaker's id, so the name comes from the members; unknown, it reads `RECORD_LINES.someone`.
 */
export function readLine(value: unknown): (NoteLine & { note_id: string }) | null {
  const v = rec(value);
  if (!str(v.id)) return null;
  return {
    id: str(v.id),
    note_id: str(v.note_id),
    user_id: str(v.user_id),
    name:
      str(v.user_name) ||
      str(v.name) ||
      workspace.get().members[str(v.user_id)]?.user.display_name ||
      RECORD_LINES.someone,
    text: str(v.text),
    at: time(v.spoken_at),
    duration_ms: typeof v.duration_ms === "number" && v.duration_ms > 0 ? v.duration_ms : 0,
  };
}

export function readNote(value: unknown): VoiceNote | null {
  const v = rec(value);
  if (!str(v.id) || !str(v.channel_id)) return null;
  const lines = Array.isArray(v.lines) ? v.lines.map(readLine).filter((l) => l !== null) : [];
  return {
    id: str(v.id),
    channel_id: str(v.channel_id),
    status: str(v.status),
    title: str(v.title),
    summary: str(v.summary),
    error: str(v.error),
    starter_name: str(v.starter_name),
    started: time(v.started_at),
    lines: lines.reduce<NoteLine[]>((all, l) => insertLine(all, l), []),
  };
}

export const notesStore = createStore<{ byChannel: Record<string, VoiceNote> }>({ byChannel: {} });

/** An update replaces the held note unless a different note that started later is held. */
export function applyNoteUpdate(value: unknown): void {
  const note = readNote(value);
  if (!note) return;
  const held = notesStore.get().byChannel[note.channel_id];
  if (held && held.id !== note.id && held.started > note.started) return;
  const lines = held?.id === note.id && note.lines.length === 0 ? held.lines : note.lines;
  notesStore.set((s) => ({ byChannel: { ...s.byChannel, [note.channel_id]: { ...note, lines } } }));
}

/** A line joins its note in spoken order; a known id or an unknown note is ignored. */
export function applyLine(value: unknown): void {
  const line = readLine(value);
  if (!line) return;
  const held = Object.values(notesStore.get().byChannel).find((n) => n.id === line.note_id);
  if (!held) return;
  const lines = insertLine(held.lines, line);
  if (lines === held.lines) return;
  notesStore.set((s) => ({ byChannel: { ...s.byChannel, [held.channel_id]: { ...held, lines } } }));
}

/** What a read of the channel's live note found: a note replaces the local one, none ends it. */
export function applyLiveRead(channelId: string, value: unknown): void {
  const note = readNote(value);
  if (note) {
    notesStore.set((s) => ({ byChannel: { ...s.byChannel, [channelId]: note } }));
    return;
  }
  const held = notesStore.get().byChannel[channelId];
  if (held?.status === "live") markSummarizing(held.id);
}

export function markSummarizing(noteId: string): void {
  const held = Object.values(notesStore.get().byChannel).find((n) => n.id === noteId);
  if (!held || held.status !== "live") return;
  notesStore.set((s) => ({ byChannel: { ...s.byChannel, [held.channel_id]: { ...held, status: "summarizing" } } }));
}

featureSinks.set("voice_note_update", applyNoteUpdate);
featureSinks.set("voice_note_line", applyLine);
onUserChange(() => notesStore.replace({ byChannel: {} }));
