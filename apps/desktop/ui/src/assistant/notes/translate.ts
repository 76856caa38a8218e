// Caption translation: shortly after new lines arrive, the newest untranslated ones are sent
// for translation, one request at a time, round after round while any remain.
import type { NoteLine } from "./captions";

export const SETTLE_MS = 500;
export const BATCH = 20;

export interface CaptionTranslatorDeps {
  translate(noteId: string, lang: string, lineIds: string[]): Promise<unknown>;
  /** The note's lines as they are now. */
  lines(): readonly NoteLine[];
  changed(): void;
  log?(message: string): void;
}

/** Reads {"translations": [{"line_id"|"id", "text"}]} or {"translations": {id: text}}. */
export function readTranslations(value: unknown): Map<string, string> {
  const t = (value && typeof value === "object" ? (value as Record<string, unknown>).translations : null) ?? null;
  const out = new Map<string, string>();
  if (Array.isArray(t)) {
    for (const r of t as unknown[]) {
      const v = (r && typeof r === "object" ? r : {}) as Record<string, unknown>;
      const id = typeof v.line_id === "string" ? v.line_id : typeof v.id === "string" ? v.id : "";
      if (id && typeof v.text === "string") out.set(id, v.text);
    }
  } else if (t && typeof t === "object") {
    for (const [id, text] of Object.entries(t)) if (typeof text === "string") out.set(id, text);
  }
  return out;
}

export class CaptionTranslator {
  /** Translated text by line id; a line the answer left out maps to null (shown as spoken). */
  readonly done = new Map<string, string | null>();
  private timer: ReturnType<typeof setTimeout> | undefined;
  private busy = false;
  private closed = false;

  constructor(
    private readonly noteId: string,
    private readonly lang: string,
    private readonly deps: CaptionTranslatorDeps,
  ) {}

  /** Called whenever a line arrives. */
  lineAdded(): void {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.round(), SETTLE_MS);
  }

  close(): void {
    this.closed = true;
    clearTimeout(this.timer);
  }

  /** The shown text of a line: its translation, the original, or the original with " …" while pending. */
  shown(line: NoteLine): string {
    if (!this.done.has(line.id)) return line.text + " …";
    return this.done.get(line.id) ?? line.text;
  }

  private async round(): Promise<void> {
    if (this.busy || this.closed) return;
    const ids = this.deps
      .lines()
      .filter((l) => !this.done.has(l.id))
      .slice(-BATCH)
      .map((l) => l.id);
    if (ids.length === 0) return;
    this.busy = true;
    try {
      const got = readTranslations(await this.deps.translate(this.noteId, this.lang, ids));
      // a line the answer leaves out keeps its own text and is not asked again
      for (const id of ids) this.done.set(id, got.get(id) ?? null);
      this.deps.changed();
    } catch (e) {
      this.deps.log?.(`captions not translated: ${JSON.stringify(e)}`);
      return;
    } finally {
      this.busy = false;
    }
    void this.round();
  }
}
