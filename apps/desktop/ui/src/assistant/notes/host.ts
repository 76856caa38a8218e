// What a call screen hosts for meeting notes: the one recorder of the session, whose segments
// go to the note's upload queue; a note that ended on the server stops taking speech.
import { UploadQueue } from "./uploads";
import { SpeechRecorder } from "./capture";
import { sendSegment } from "./api";
import { markSummarizing } from "./store";
import { onUserChange } from "../session";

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
