// Recording the user's own speech for a meeting note: an audio source hands over blocks, which
// are brought to 16 kHz, cut into utterances and queued for upload. Nothing is kept on disk.
import { Resampler } from "./resample";
import { Segmenter } from "./segmenter";
import type { UploadQueue } from "./uploads";
import { OWN_CAPTURE } from "../texts";
import tapUrl from "./speech-tap.worklet.ts?worker&url";

export const CAPTURE_FAILED = OWN_CAPTURE.failed;

/** Where the speech comes from: the microphone track in the app, synthetic blocks in tests. */
export interface AudioSource {
  readonly sampleRate: number;
  /** Starts handing over blocks; resolves to the function that stops it. */
  start(onBlock: (block: Float32Array) => void): Promise<() => void>;
}

/** What decides whether the user's speech is recorded right now. */
export interface CaptureConditions {
  voiceNotes: boolean;
  connected: boolean;
  deafened: boolean;
  noteLive: boolean;
  micOn: boolean;
  trackLive: boolean;
}

export const shouldCapture = (c: CaptureConditions) =>
  c.voiceNotes && c.connected && !c.deafened && c.noteLive && c.micOn && c.trackLive;

/** How often a host re-checks the conditions besides on every change. */
export const RECHECK_MS = 2000;

export class SpeechRecorder {
  private stopSource: (() => void) | null = null;
  private segmenter: Segmenter | null = null;
  private run = 0;

  constructor(
    private readonly queue: UploadQueue,
    private readonly now: () => number = Date.now,
  ) {}

  get recording(): boolean {
    return this.segmenter !== null;
  }

  /** Starts recording into a note; fails with CAPTURE_FAILED when the source cannot start. */
  async start(source: AudioSource, noteId: string, language: string): Promise<void> {
    this.stop();
    const mine = ++this.run;
    const resampler = new Resampler(source.sampleRate);
    const segmenter = new Segmenter((u) => this.queue.add(noteId, u, language), this.now);
    this.segmenter = segmenter;
    let stop: () => void;
    try {
      stop = await source.start((block) => {
        if (this.segmenter === segmenter) segmenter.push(resampler.push(block));
      });
    } catch {
      if (mine === this.run) this.segmenter = null;
      throw new Error(CAPTURE_FAILED);
    }
    if (mine !== this.run) {
      stop();
      return;
    }
    this.stopSource = stop;
  }

  /** Stops at once; the utterance in progress is finished and queued. */
  stop(): void {
    this.run++;
    this.stopSource?.();
    this.stopSource = null;
    this.segmenter?.flush();
    this.segmenter = null;
  }
}

/** The microphone track through the speech tap; its output goes to a gain of 0. */
export function trackSource(track: MediaStreamTrack): AudioSource {
  const ctx = new AudioContext();
  return {
    sampleRate: ctx.sampleRate,
    async start(onBlock) {
      try {
        await ctx.audioWorklet.addModule(tapUrl);
        const input = ctx.createMediaStreamSource(new MediaStream([track]));
        const tap = new AudioWorkletNode(ctx, "qm-speech-tap");
        const silent = ctx.createGain();
        silent.gain.value = 0;
        input.connect(tap);
        tap.connect(silent);
        silent.connect(ctx.destination);
        tap.port.onmessage = (e: MessageEvent<Float32Array>) => onBlock(e.data);
        return () => {
          tap.port.onmessage = null;
          input.disconnect();
          tap.disconnect();
          void ctx.close();
        };
      } catch (e) {
        void ctx.close();
        throw e;
      }
    },
  };
}
