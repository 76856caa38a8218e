// Cuts the user's 16 kHz speech into utterances: 20 ms frames, a noise floor from the recent
// quiet, a start once most of the last frames are voiced, and an end on a pause or a length cap.

export const FRAME = 320;
export const FRAME_MS = 20;
const FLOOR_FRAMES = 250;
const LEAD_IN = 15;
const WINDOW = 6;
const START_VOICED = 4;
const END_SILENT = 40;
const LONG_FRAMES = 1250;
const LONG_END_SILENT = 10;
const MAX_FRAMES = 1500;
const MIN_VOICED = 15;
const KEEP_SILENT = 15;
const ABOVE_FLOOR_DB = 15;
const MIN_DB = -55;

export interface Utterance {
  samples: Float32Array;
  durationMs: number;
  /** When its last kept frame ended, on the clock given to the segmenter. */
  endedAt: number;
}

export function frameLevel(frame: Float32Array): number {
  let sum = 0;
  for (const s of frame) sum += s * s;
  return 10 * Math.log10(sum / frame.length + 1e-12);
}

export class Segmenter {
  private pending: number[] = [];
  private levels: number[] = [];
  private leadIn: Float32Array[] = [];
  private flags: boolean[] = [];
  private speech: Float32Array[] | null = null;
  private voiced = 0;
  private silentRun = 0;

  constructor(
    private readonly emit: (u: Utterance) => void,
    private readonly now: () => number = Date.now,
  ) {}

  /** Takes 16 kHz samples of any length. */
  push(samples: Float32Array): void {
    for (const s of samples) {
      this.pending.push(s);
      if (this.pending.length === FRAME) {
        const frame = Float32Array.from(this.pending);
        this.pending = [];
        this.frame(frame);
      }
    }
  }

  /** Ends the current utterance at once (the room was left or the track was lost). */
  flush(): void {
    this.pending = [];
    this.finish();
  }

  private isVoiced(level: number): boolean {
    const floor = this.levels.length ? Math.min(...this.levels) : level;
    return level > Math.max(floor + ABOVE_FLOOR_DB, MIN_DB);
  }

  private frame(frame: Float32Array): void {
    const level = frameLevel(frame);
    if (this.speech) {
      this.speech.push(frame);
      if (this.isVoiced(level)) {
        this.voiced++;
        this.silentRun = 0;
      } else this.silentRun++;
      const n = this.speech.length;
      if (this.silentRun >= END_SILENT || (n >= LONG_FRAMES && this.silentRun >= LONG_END_SILENT) || n >= MAX_FRAMES)
        this.finish();
      return;
    }
    this.levels.push(level);
    if (this.levels.length > FLOOR_FRAMES) this.levels.shift();
    this.leadIn.push(frame);
    if (this.leadIn.length > LEAD_IN) this.leadIn.shift();
    this.flags.push(this.isVoiced(level));
    if (this.flags.length > WINDOW) this.flags.shift();
    if (this.flags.filter(Boolean).length >= START_VOICED) {
      this.speech = this.leadIn;
      this.leadIn = [];
      this.flags = [];
      this.voiced = 0;
      this.silentRun = 0;
    }
  }

  private finish(): void {
    const frames = this.speech;
    const silent = this.silentRun;
    this.speech = null;
    const voiced = this.voiced;
    this.voiced = 0;
    this.silentRun = 0;
    if (!frames || voiced < MIN_VOICED) return;
    const cut = Math.max(0, silent - KEEP_SILENT);
    const kept = frames.slice(0, frames.length - cut);
    const samples = new Float32Array(kept.length * FRAME);
    kept.forEach((f, i) => samples.set(f, i * FRAME));
    this.emit({ samples, durationMs: kept.length * FRAME_MS, endedAt: this.now() - cut * FRAME_MS });
  }
}
