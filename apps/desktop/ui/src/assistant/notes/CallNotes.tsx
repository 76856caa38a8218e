// Meeting notes inside a joined room: the live note is read on joining and after every
// reconnection, the user's own speech is recorded while the conditions hold (re-checked every
// 2 s besides on each change), and the room shows the notice, the note's tile and captions.
import { useEffect, useMemo, useReducer, useRef } from "react";
import { useStore } from "../../store/store";
import type { MediaRoom } from "../../model/media";
import { assistantStatus } from "../../store/assistant";
import { notesStore, applyLiveRead } from "./store";
import { readLiveNote, translateLines } from "./api";
import { CAPTURE_FAILED, RECHECK_MS, trackSource } from "./capture";
import { CaptureHost, notesRecorder, type CaptureState } from "./host";
import { captionLang, captionsOn, notesPrefs, speakLang } from "./prefs";
import { CaptionTranslator } from "./translate";
import { Captions, NoteTile } from "./Captions";
import { CALL_NOTES as T, OWN_CAPTURE } from "../texts";
import { useNow } from "../../ui/useNow";

const OWN: Record<CaptureState, string> = {
  recording: OWN_CAPTURE.recording,
  connecting: OWN_CAPTURE.connecting,
  micOff: OWN_CAPTURE.micOff,
  failed: CAPTURE_FAILED,
};

/** What the notes read of the user's place in the call, as the room's owner gives it. */
export interface CallPresence {
  /** The room is the one the user is in. */
  joined: boolean;
  reconnecting: boolean;
  deafened: boolean;
  micOn: boolean;
}

const useNotesOn = () => useStore(assistantStatus, (s) => s.enabled && s.voice_notes);

/** Records the user's speech into the channel's live note while it should; gives the own state. */
function useCapture(channelId: string, room: MediaRoom, call: CallPresence): CaptureState {
  const notesOn = useNotesOn();
  const note = useStore(notesStore, (s) => s.byChannel[channelId]);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [, bump] = useReducer((n: number) => n + 1, 0);
  const host = useRef<CaptureHost | null>(null);
  host.current ??= new CaptureHost(notesRecorder().recorder, trackSource, redraw);
  useEffect(() => {
    const timer = setInterval(bump, RECHECK_MS);
    const h = host.current;
    return () => {
      clearInterval(timer);
      h?.stop();
    };
  }, []);
  const track = room.microphoneTrack();
  useEffect(() => {
    host.current?.check({
      voiceNotes: notesOn,
      connected: call.joined,
      deafened: call.deafened,
      noteLive: note?.status === "live",
      micOn: call.micOn,
      trackLive: track?.readyState === "live",
      track,
      noteId: note?.id ?? "",
      language: speakLang(localStorage),
    });
  });
  return host.current.state;
}

/** Reads the channel's live note when the room is joined and again after each reconnection. */
function useLiveRead(channelId: string, room: MediaRoom, call: CallPresence): void {
  const notesOn = useNotesOn();
  const { reconnecting } = call;
  const joined = useRef(call.joined);
  useEffect(() => {
    joined.current = call.joined;
  });
  useEffect(() => {
    if (!notesOn || reconnecting) return;
    let current = true;
    readLiveNote(channelId).then(
      (v) => {
        if (current && joined.current) applyLiveRead(channelId, v);
      },
      (e: unknown) => console.warn(`live note not read: ${JSON.stringify(e)}`),
    );
    return () => {
      current = false;
    };
  }, [notesOn, reconnecting, channelId, room]);
}

/** Translates the live note's new lines into the caption language, when one is chosen. */
function useTranslator(channelId: string): CaptionTranslator | null {
  useStore(notesPrefs, (p) => p.version);
  const lang = captionLang(localStorage);
  const noteId = useStore(notesStore, (s) =>
    s.byChannel[channelId]?.status === "live" ? s.byChannel[channelId].id : "",
  );
  const count = useStore(notesStore, (s) => s.byChannel[channelId]?.lines.length ?? 0);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const translator = useMemo(
    () =>
      noteId && lang
        ? new CaptionTranslator(noteId, lang, {
            translate: translateLines,
            lines: () => notesStore.get().byChannel[channelId]?.lines ?? [],
            changed: redraw,
            log: (m) => console.warn(m),
          })
        : null,
    [channelId, noteId, lang],
  );
  useEffect(() => () => translator?.close(), [translator]);
  useEffect(() => {
    if (count > 0) translator?.lineAdded();
  }, [translator, count]);
  return translator;
}

/** What the joined room shows of its meeting note; `compact` keeps the captions to the last two. */
export function CallNotes({
  channelId,
  room,
  compact,
  call,
}: {
  channelId: string;
  room: MediaRoom;
  compact: boolean;
  call: CallPresence;
}) {
  const notesOn = useNotesOn();
  useLiveRead(channelId, room, call);
  const own = useCapture(channelId, room, call);
  const translator = useTranslator(channelId);
  useStore(notesPrefs, (p) => p.version);
  const note = useStore(notesStore, (s) => s.byChannel[channelId]);
  const held = notesOn && note && (note.status === "live" || note.status === "summarizing") ? note : undefined;
  const now = useNow(held?.status === "live" ? 1000 : null, Date.now);
  if (!held) return null;
  return (
    <div className="qa-call-notes">
      <p className="qa-notes-notice" role="status">
        {held.status === "live" ? (
          <>
            <strong>{T.recordingBold}</strong>
            {T.recordingRest}
            {held.starter_name && T.calledBy(held.starter_name)}
            {" · "}
            <span data-testid="notes-own-state">{OWN[own]}</span>
          </>
        ) : (
          T.summarizing
        )}
      </p>
      <NoteTile channelId={channelId} now={now} />
      {captionsOn(localStorage) && (
        <Captions channelId={channelId} compact={compact} shown={translator ? (l) => translator.shown(l) : undefined} />
      )}
    </div>
  );
}

/** The lobby's line while the channel's call is being recorded. */
export function LobbyNotesNotice({ channelId }: { channelId: string }) {
  const notesOn = useNotesOn();
  const live = useStore(notesStore, (s) => s.byChannel[channelId]?.status === "live");
  return notesOn && live ? <p className="qa-note">{T.lobby}</p> : null;
}
