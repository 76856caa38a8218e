import { useStore } from "../../store/store";
import { workspace } from "../../store/workspace";
import { Boundary } from "../../ui/Boundary";
import { nameOf, otherOf, roomPeople } from "../people";
import { join, voice } from "../store";
import { canConnect } from "../../store/workspace";
import { CALLS as C, V } from "../texts";
import { acceptCall, calls, cancelCall, declineCall, startCall } from "./calls";

/** The modal of a ringing call, on the caller's side and on the callee's. */
export function CallPrompt() {
  const pending = useStore(calls, (s) => s.pending);
  const s = useStore(workspace, (x) => x);
  if (!pending) return null;
  const { invite, phase } = pending;
  const other = phase === "outgoing" ? invite.callee_id : invite.caller_id;
  const name = nameOf(s, other, C.someone);
  const state = phase === "outgoing" ? C.waitingAnswer : phase === "answering" ? C.connecting : C.incoming;
  return (
    <Boundary className="qv-failed">
      <div className="qm-modal qv-call" role="dialog" aria-modal="true" aria-label={name}>
        <span className="qv-avatar" aria-hidden="true">
          {name.slice(0, 1)}
        </span>
        <h2>{name}</h2>
        <p>{state}</p>
        {phase === "outgoing" ? (
          <button type="button" className="secondary" onClick={() => cancelCall()}>
            {C.cancel}
          </button>
        ) : (
          <div className="qv-call-actions">
            <button type="button" className="danger" disabled={phase === "answering"} onClick={declineCall}>
              {C.decline}
            </button>
            <button
              type="button"
              className="primary"
              disabled={phase === "answering"}
              onClick={() => void acceptCall()}
            >
              {C.accept}
            </button>
          </div>
        )}
      </div>
    </Boundary>
  );
}

/** The call button of a one-to-one conversation, or a text channel's voice chat button. */
export function CallButton() {
  const ch = useStore(workspace, (s) => (s.view.kind === "channel" && s.activeId ? s.channels[s.activeId] : undefined));
  const count = useStore(workspace, (s) => (ch ? roomPeople(s, ch.id).length : 0));
  const single = useStore(
    workspace,
    (s) => !!ch && ch.kind === "dm" && !!otherOf(s, ch) && (ch.recipients?.length ?? 0) <= 2,
  );
  const sending = useStore(calls, (s) => !!s.sending);
  const inThis = useStore(voice, (v) => !!ch && v.channelId === ch.id);
  if (!ch || ch.kind === "voice" || !canConnect(ch) || inThis) return null;
  if (ch.kind === "dm") {
    if (!single) return null;
    return (
      <button
        type="button"
        className="secondary"
        title={C.callTitle}
        disabled={sending}
        onClick={() => void startCall(ch.id)}
      >
        {C.call}
      </button>
    );
  }
  return (
    <button
      type="button"
      className="secondary"
      title={count > 0 ? V.voiceChatJoin : V.voiceChatStart}
      onClick={() => void join(ch.id)}
    >
      {count > 0 ? `${count}${V.talking}` : V.voiceChatButton}
    </button>
  );
}
