import { useEffect, useState, type ReactNode } from "react";
import type { Channel } from "../model/types";
import { useStore } from "../store/store";
import { canConnect, select, workspace, type WorkspaceState } from "../store/workspace";
import { Slot } from "../store/slots";
import { Boundary } from "../ui/Boundary";
import { Icon, type IconName } from "../ui/icons";
import { openMediaSettings } from "./MediaSettings";
import { AdmissionDialog, ModerationQueue } from "./Admission";
import { moderates } from "../store/ranks";
import { CallGrid } from "./CallGrid";
import { roomOrder } from "./grid";
import { ParticipantPanel } from "./Participants";
import type { MediaRoom } from "../model/media";
import { nameOf, otherOf, roomPeople } from "./people";
import {
  blocksOf,
  join,
  leave,
  micRefusal,
  requestMic,
  toggleCamera,
  toggleDeafen,
  toggleMic,
  toggleScreen,
  voice,
} from "./store";
import { CALLS as C, V } from "./texts";
import "./voice.css";

const CHAT_KEY = "qm.voice.chat";

function readChatShown(): boolean {
  try {
    return localStorage.getItem(CHAT_KEY) !== JSON.stringify("off");
  } catch {
    return true;
  }
}

function roomTitle(s: WorkspaceState, ch: Channel): string {
  return ch.kind === "dm" ? nameOf(s, otherOf(s, ch), C.someone) : ch.name;
}

/** The controls of the joined room, shared by the room view and the sidebar's status bar. */
export function RoomControls({ compact = false }: { compact?: boolean }) {
  const v = useStore(voice, (x) => x);
  const mod = useStore(workspace, (s) => (v.channelId ? s.channelMod[v.channelId] : undefined));
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const waiting = v.waiting && !v.room;
  const block = blocksOf(mod, meId);
  const refusal = v.room && !v.media.mic ? micRefusal() : null;
  const micTitle = block.mic ? V.micBlocked : refusal === V.micApprovalNeeded ? V.micNeedsApproval : V.mic;
  const leaveWords = waiting ? V.cancelRequest : v.callId ? V.endCall : V.leave;
  // in the sidebar's bar each control is its icon, its title and accessible name the words the
  // room view shows on it; `hint` is a title both forms show
  const face = (icon: IconName, words: string, hint?: string) =>
    compact
      ? { title: hint ?? words, "aria-label": words, children: <Icon name={icon} /> }
      : { title: hint, children: words };
  return (
    <div className={compact ? "qv-controls compact" : "qv-controls"}>
      {!waiting && (
        <>
          <button
            type="button"
            aria-pressed={v.media.mic}
            disabled={!v.room}
            onClick={() => void toggleMic()}
            {...face(v.media.mic ? "micOn" : "micOff", V.mic, micTitle)}
          />
          <button
            type="button"
            aria-pressed={v.deafened}
            onClick={() => void toggleDeafen()}
            {...face(v.deafened ? "deafened" : "hearing", v.deafened ? V.undeafen : V.deafen)}
          />
          <button
            type="button"
            aria-pressed={v.media.camera}
            disabled={!v.room}
            onClick={() => void toggleCamera()}
            {...face(v.media.camera ? "cameraOn" : "cameraOff", V.camera, block.camera ? V.cameraBlocked : V.camera)}
          />
          {refusal === V.micApprovalNeeded && (
            <button type="button" disabled={v.micRequest === "sending"} onClick={() => void requestMic()}>
              {v.micRequest === "sending" ? V.micSending : v.micRequest ? V.micWaiting : V.micAsk}
            </button>
          )}
          {!compact && (
            <button type="button" aria-pressed={v.media.screen} disabled={!v.room} onClick={() => void toggleScreen()}>
              {V.screen}
            </button>
          )}
          <button
            type="button"
            onClick={openMediaSettings}
            {...face("settings", compact ? V.settings : V.settingsDevices)}
          />
        </>
      )}
      <button type="button" className="danger" onClick={() => void leave()} {...face("hangUp", leaveWords)} />
    </div>
  );
}

/** The sidebar's status of the current room, with its controls and the voice notice. */
export function VoiceBar() {
  const v = useStore(voice, (x) => x);
  const ch = useStore(workspace, (s) => (v.channelId ? s.channels[v.channelId] : undefined));
  const title = useStore(workspace, (s) => (ch ? roomTitle(s, ch) : ""));
  const active = v.channelId && (v.room || v.connecting);
  const live = !!v.room && !v.reconnecting;
  return (
    <Boundary className="qv-failed">
      <ModerationQueue />
      {v.notice && (
        <p className="qv-notice" role="status">
          {v.notice}
        </p>
      )}
      {v.error && !active && (
        <p className="qv-notice" role="alert">
          {v.error}
        </p>
      )}
      {active && ch && (
        <div className="qv-bar" data-testid="voice-bar">
          <span className="qv-state" data-live={live}>
            {v.waiting && !v.room ? V.waiting : !live ? V.connecting : ch.kind === "text" ? V.voiceChat : V.connected}
          </span>
          <button type="button" className="qv-link" onClick={() => select(ch.id)}>
            {title}
          </button>
          <RoomControls compact />
        </div>
      )}
    </Boundary>
  );
}

/** The admission settings, for the channel's moderators. */
function AdmissionButton({ ch }: { ch: Channel }) {
  const shown = useStore(workspace, (s) => ch.kind === "voice" && moderates(s, ch));
  const [open, setOpen] = useState(false);
  if (!shown) return null;
  return (
    <>
      <button type="button" className="secondary" onClick={() => setOpen(true)}>
        {V.admission}
      </button>
      {open && <AdmissionDialog channelId={ch.id} onClose={() => setOpen(false)} />}
    </>
  );
}

function Lobby({ ch }: { ch: Channel }) {
  const count = useStore(workspace, (s) => roomPeople(s, ch.id).length);
  const v = useStore(voice, (x) => x);
  const mine = v.channelId === ch.id;
  if (mine && v.waiting) {
    return (
      <div className="qv-lobby">
        <p>{V.waitingLong}</p>
        <button type="button" onClick={() => void leave()}>
          {V.cancelRequest}
        </button>
      </div>
    );
  }
  return (
    <div className="qv-lobby">
      <p data-testid="voice-lobby-count">{count > 0 ? `${count}${V.inRoom}` : V.nobody}</p>
      <AdmissionButton ch={ch} />
      <Slot name="lobbyNotesNotice" props={{ channelId: ch.id }} />
      {!canConnect(ch) ? (
        <p>{V.noConnect}</p>
      ) : mine && v.connecting ? (
        <p>{V.connecting}</p>
      ) : (
        <button type="button" onClick={() => void join(ch.id)}>
          {count > 0 ? V.join : V.start}
        </button>
      )}
      {mine && v.error && <p role="alert">{v.error}</p>}
    </div>
  );
}

/** The joined room; with its conversation beside it, its captions keep to the compact view. */
function Room({ ch, room, chat, toggleChat }: { ch: Channel; room: MediaRoom; chat: boolean; toggleChat: () => void }) {
  const s = useStore(workspace, (x) => x);
  const v = useStore(voice, (x) => x);
  const [playable, setPlayable] = useState(room.canPlayAudio());
  useEffect(() => setPlayable(room.canPlayAudio()), [room, v.version]);
  const [panel, setPanel] = useState(false);
  const others = room.peers().map((p) => p.identity);
  const people = roomOrder(s.me?.user.id ?? "", others, v.order[ch.id]);
  const other = ch.kind === "dm" ? otherOf(s, ch) : null;
  const state = ch.kind === "dm" ? (other && others.includes(other) ? V.inCall : V.connecting) : null;
  return (
    <section className="qv-room" aria-label={roomTitle(s, ch)}>
      <header className="qv-room-head">
        <h2>{roomTitle(s, ch)}</h2>
        {(state ?? v.reconnecting) && <span className="qv-state">{v.reconnecting ? V.connecting : state}</span>}
        <button type="button" className="qv-count" aria-expanded={panel} onClick={() => setPanel(!panel)}>
          {V.participants}
          {people.length}
          {V.people}
        </button>
        {ch.kind !== "dm" && (
          <button type="button" aria-pressed={chat} onClick={toggleChat}>
            {V.chat}
          </button>
        )}
        <Slot name="notesControls" props={{ channelId: ch.id, canConnect: canConnect(ch) }} />
        <AdmissionButton ch={ch} />
      </header>
      {!playable && (
        <button type="button" onClick={() => void room.startAudio().then(() => setPlayable(room.canPlayAudio()))}>
          {V.enableSound}
        </button>
      )}
      {panel && <ParticipantPanel channelId={ch.id} people={people} />}
      <CallGrid ch={ch} room={room} />
      <Slot name="callNotes" props={{ channelId: ch.id, room, compact: chat || ch.kind === "dm" }} />
      <RoomControls />
    </section>
  );
}

/**
 * The main area around the channel view: a voice channel shows its lobby or room (with its
 * chat beside when shown), and a conversation in a call shows the call above its messages.
 */
export function VoiceMain({ children }: { children: ReactNode }) {
  const view = useStore(workspace, (s) => s.view.kind);
  const ch = useStore(workspace, (s) => (s.activeId ? s.channels[s.activeId] : undefined));
  const room = useStore(voice, (v) => (ch && v.channelId === ch.id ? v.room : null));
  const [chat, setChat] = useState(readChatShown);
  if (view !== "channel" || !ch || (ch.kind !== "voice" && !room)) return <>{children}</>;
  const toggleChat = () => {
    setChat(!chat);
    try {
      if (chat) localStorage.setItem(CHAT_KEY, JSON.stringify("off"));
      else localStorage.removeItem(CHAT_KEY);
    } catch {
      // shown or hidden for this session only
    }
  };
  return (
    <div className="qv-main">
      <Boundary className="qv-failed">
        {room ? <Room ch={ch} room={room} chat={chat} toggleChat={toggleChat} /> : <Lobby ch={ch} />}
      </Boundary>
      {(chat || ch.kind === "dm") && <div className="qv-chat">{children}</div>}
    </div>
  );
}
