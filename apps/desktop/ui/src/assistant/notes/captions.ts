// Caption groups: consecutive lines of one speaker that follow each other closely.

export interface NoteLine {
  id: string;
  user_id: string;
  name: string;
  text: string;
  /** When the line was spoken, in milliseconds. */
  at: number;
  duration_ms: number;
}

export interface CaptionGroup {
  user_id: string;
  name: string;
  lines: NoteLine[];
  text: string;
}

const GAP_MS = 8_000;
const MAX_TEXT = 600;
export const CAPTION_GROUPS = 30;
export const COMPACT_GROUPS = 2;

/** Groups lines in order; `shown` gives each line's displayed text (its translation, say). */
export function groupCaptions(
  lines: readonly NoteLine[],
  shown: (l: NoteLine) => string = (l) => l.text,
  limit = CAPTION_GROUPS,
): CaptionGroup[] {
  const groups: CaptionGroup[] = [];
  let prev: NoteLine | null = null;
  for (const line of lines) {
    const last = groups.at(-1);
    const text = shown(line);
    if (
      last &&
      prev &&
      last.user_id === line.user_id &&
      line.at < prev.at + prev.duration_ms + GAP_MS &&
      last.text.length < MAX_TEXT
    ) {
      last.lines.push(line);
      last.text += " " + text;
    } else groups.push({ user_id: line.user_id, name: line.name, lines: [line], text });
    prev = line;
  }
  return groups.slice(-limit);
}

/** Inserts a line in order of spoken time; a known id is ignored. */
export function insertLine(lines: readonly NoteLine[], line: NoteLine): NoteLine[] {
  if (lines.some((l) => l.id === line.id)) return lines as NoteLine[];
  const at = lines.findIndex((l) => l.at > line.at);
  return at < 0 ? [...lines, line] : [...lines.slice(0, at), line, ...lines.slice(at)];
}
