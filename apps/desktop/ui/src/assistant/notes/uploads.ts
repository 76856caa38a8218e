// The queue of speech segments waiting to go to the meeting note: two uploads at a time, at
// most twelve waiting (the oldest waiting one gives way), and segments kept only in memory.
import { bytesToBase64 } from "../../contract/bridge";
import { encodeWav } from "./wav";
import type { Utterance } from "./segmenter";

export const IN_FLIGHT = 2;
export const QUEUED = 12;

export interface SegmentBody {
  audio: string;
  duration_ms: number;
  ago_ms: number;
  language?: string;
}

export interface UploadDeps {
  send(noteId: string, body: SegmentBody): Promise<unknown>;
  now(): number;
  /** The note no longer takes speech: it ended on the server. */
  onEnded(noteId: string): void;
  log?(message: string): void;
}

interface Waiting {
  noteId: string;
  utterance: Utterance;
  language: string;
}

// eslint-disable-next-line texts/in-texts-module -- words of the server's refusal of a note that has ended, matched in its message, never shown
const ENDED = ["끝났", "ended", "409", "conflict"];

export function endedError(e: unknown): boolean {
  const text = e instanceof Error ? e.message : typeof e === "string" ? e : JSON.stringify(e ?? "");
  return ENDED.some((w) => text.toLowerCase().includes(w));
}

export class UploadQueue {
  private waiting: Waiting[] = [];
  private running = 0;

  constructor(private readonly deps: UploadDeps) {}

  get sizes(): { waiting: number; running: number } {
    return { waiting: this.waiting.length, running: this.running };
  }

  add(noteId: string, utterance: Utterance, language = ""): void {
    this.waiting.push({ noteId, utterance, language });
    if (this.waiting.length > QUEUED) this.waiting.shift();
    this.pump();
  }

  /** Forgets every waiting segment (sign-out, leaving the room). */
  clear(): void {
    this.waiting = [];
  }

  private pump(): void {
    while (this.running < IN_FLIGHT && this.waiting.length > 0) {
      const next = this.waiting.shift()!;
      this.running++;
      void this.upload(next).finally(() => {
        this.running--;
        this.pump();
      });
    }
  }

  private async upload({ noteId, utterance, language }: Waiting): Promise<void> {
    const body: SegmentBody = {
      audio: bytesToBase64(encodeWav(utterance.samples)),
      duration_ms: utterance.durationMs,
      ago_ms: Math.max(0, Math.round(this.deps.now() - utterance.endedAt)),
    };
    if (language) body.language = language;
    try {
      await this.deps.send(noteId, body);
    } catch (e) {
      if (endedError(e)) {
        this.waiting = this.waiting.filter((w) => w.noteId !== noteId);
        this.deps.onEnded(noteId);
      } else this.deps.log?.(`speech segment not uploaded: ${JSON.stringify(e)}`);
    }
  }
}
