// The application-wide listeners of voice rooms and calls: incoming calls, a call already
// ringing at start, being moved to another channel, and sign-out.
import { on } from "../contract/events";
import { workspace } from "../store/workspace";
import { checkIncoming, onInvite, resetCalls, wireCalls } from "./calls/calls";
import { movedTo, resetVoice } from "./store";

let wired = false;

export function wireVoice(): void {
  if (wired) return;
  wired = true;
  wireCalls();
  on("gateway://event", (e) => {
    if (e.t === "dm_call") onInvite(e.d);
    else if (e.t === "ready") void checkIncoming();
    else if (e.t === "voice_move") void movedTo(e.d);
  });
  let phase = workspace.get().phase;
  workspace.subscribe(() => {
    const next = workspace.get().phase;
    if (phase === "app" && next !== "app") {
      resetCalls();
      void resetVoice();
    }
    phase = next;
  });
}
