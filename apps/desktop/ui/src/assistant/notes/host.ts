// What a call screen hosts for meeting notes: one recorder whose segments go to the note's
// upload queue, and a note that ended on the server stops taking speech.
import { UploadQueue } from "./uploads";
import { SpeechRecorder } from "./capture";
import { sendSegment } from "./api";
import { markSummarizing } from "./store";
import { onUserChange } from "../session";

export function createNotesRecorder(): { recorder: SpeechRecorder; queue: UploadQueue } {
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
  return { recorder, queue };
}
