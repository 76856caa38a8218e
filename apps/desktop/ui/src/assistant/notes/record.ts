// The written record of a call: speaker statistics, offsets and the copied transcript.
import { VOICE_NOTE_PREFIX } from "../../model/types";
import { localTime } from "../../model/dates";
import type { NoteLine } from "./captions";
import { LINES, RECORD_LINES } from "../texts";

export interface SpeakerStat {
  user_id: string;
  name: string;
  ms: number;
  /** Share of the speaking time in percent, never drawn below 4. */
  share: number;
  lines: number;
}

const MIN_SHARE = 4;

export function speakerStats(lines: readonly NoteLine[]): SpeakerStat[] {
  const by = new Map<string, SpeakerStat>();
  for (const l of lines) {
    const s = by.get(l.user_id) ?? { user_id: l.user_id, name: l.name, ms: 0, share: 0, lines: 0 };
    s.ms += l.duration_ms;
    s.lines++;
    by.set(l.user_id, s);
  }
  const total = [...by.values()].reduce((n, s) => n + s.ms, 0);
  return [...by.values()]
    .map((s) => ({ ...s, share: Math.max(MIN_SHARE, total ? Math.round((s.ms / total) * 100) : 0) }))
    .sort((a, b) => b.ms - a.ms);
}

const two = (n: number) => String(n).padStart(2, "0");

/** minutes:seconds, or hours:minutes:seconds from an hour on. */
export function clockText(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  return h > 0 ? `${h}:${two(m)}:${two(s)}` : `${m}:${two(s)}`;
}

/** A speaker's time: seconds below a minute, else minutes and seconds. */
export function speakingText(ms: number): string {
  const s = Math.round(ms / 1000);
  return RECORD_LINES.speaking(s);
}

/** Lines as "[offset] name: text", one a line. */
export function transcriptText(lines: readonly NoteLine[], started: number): string {
  return lines.map((l) => `[${clockText(l.at - started)}] ${l.name}: ${l.text}`).join("\n");
}

/** The summary without its first heading line. */
export function summaryBody(summary: string): string {
  const lines = summary.split("\n");
  const first = lines.findIndex((l) => l.trim() !== "");
  if (first >= 0 && /^#{1,6}\s/.test(lines[first]!)) lines.splice(first, 1);
  return lines.join("\n").trim();
}

export function startText(ms: number): string {
  const d = new Date(ms);
  const time = localTime(d);
  return RECORD_LINES.started(d.getMonth() + 1, d.getDate(), LINES.weekdays[d.getDay()]!, time);
}

/** The note ids of a message's meeting-notes embeds, in order, once each. */
export function voiceNoteIds(embeds: readonly unknown[] | null | undefined): string[] {
  const ids = (embeds ?? []).flatMap((e) => {
    const url = (e as { url?: unknown } | null)?.url;
    if (typeof url !== "string" || !url.startsWith(VOICE_NOTE_PREFIX)) return [];
    const id = url.slice(VOICE_NOTE_PREFIX.length).trim();
    return id ? [id] : [];
  });
  return [...new Set(ids)];
}
