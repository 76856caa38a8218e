// What a call screen hosts for meeting notes: the one recorder of the session, whose segments
// go to the note's upload queue; a note that ended on the server stops taking speech.
import { UploadQueue } from "./uploads";
import { SpeechRecorder, shouldCapture, type AudioSource, type CaptureConditions } from "./capture";
import { sendSegment } from "./api";
import { markSummarizing } from "./store";
import { onUserChange } from "../../store/userChange";

let made: { recorder: SpeechRecorder; queue: UploadQueue } | null = null;

export function notesRecorder(): { recorder: SpeechRecorder; queue: UploadQueue } {
  if (made) return made;
  const queue = new UploadQueue({
    send: sendSegment,
    now: () => Date.now(),
    onEnded: markSummarizing,
    log: (m) => console.warn(m),
  });
  const recorder = new SpeechRecorder(queue);
  // recorded speech never outlives the session
  onUserChange(() => {
    recorder.stop();
    queue.clear();
  });
  made = { recorder, queue };
  return made;
}

/** The user's own part in a recorded call, as the call's notice tells it. */
export type CaptureState = "recording" | "connecting" | "micOff" | "failed";

export interface CaptureInput extends CaptureConditions {
  track: MediaStreamTrack | null;
  noteId: string;
  language: string;
}

/**
 * Keeps the recorder in step with the call: started once per microphone track and note while
 * the conditions hold, stopped as soon as they do not. A track that could not be tapped is not
 * tried again.
 */
export class CaptureHost {
  private on: { track: MediaStreamTrack; noteId: string } | null = null;
  private failed: MediaStreamTrack | null = null;
  state: CaptureState = "micOff";

  constructor(
    private readonly recorder: SpeechRecorder,
    private readonly source: (track: MediaStreamTrack) => AudioSource,
    private readonly changed: () => void,
  ) {}

  check(c: CaptureInput): void {
    const track = c.track;
    if (!shouldCapture(c) || !track) {
      this.stop();
      this.set(c.micOn ? "connecting" : "micOff");
      return;
    }
    if (this.on?.track === track && this.on.noteId === c.noteId) return;
    this.stop();
    if (this.failed === track) {
      this.set("failed");
      return;
    }
    const mine = { track, noteId: c.noteId };
    this.on = mine;
    this.set("connecting");
    this.recorder.start(this.source(track), c.noteId, c.language).then(
      () => {
        if (this.on === mine) this.set("recording");
      },
      () => {
        if (this.on !== mine) return;
        this.on = null;
        this.failed = track;
        this.set("failed");
      },
    );
  }

  stop(): void {
    if (!this.on) return;
    this.on = null;
    this.recorder.stop();
  }

  private set(state: CaptureState): void {
    if (state === this.state) return;
    this.state = state;
    this.changed();
  }
}
