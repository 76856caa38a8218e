import { useEffect, useRef, useState, type RefObject } from "react";
import { createPortal } from "react-dom";
import type { Uuid } from "../model/types";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { reorderDrag, useChannelDrop } from "./drag";
import { orderedTiles } from "./grid";
import {
  blocksOf,
  blockText,
  playbackVolume,
  resetOrder,
  resetPeer,
  setPeerVolume,
  togglePeerMute,
  voice,
  type VoiceState,
} from "./store";
import { ModerationSection } from "./ModerationSection";
import { nameOf, rankBadge, roomPeople } from "./people";
import { V } from "./texts";
import { Icon } from "../ui/icons";

const NOBODY: string[] = [];
const percent = (v: number) => `${Math.round(v * 100)}%`;

/** One person's volume for this user, 0 to 200 % in steps of 5; `level` is what it reads as. */
function VolumeSlider({ userId, volume, level }: { userId: Uuid; volume: number; level?: string }) {
  return (
    <input
      type="range"
      min={0}
      max={200}
      step={5}
      value={Math.round(volume * 100)}
      aria-label={V.userVolume}
      aria-valuetext={level}
      title={level}
      onChange={(e) => setPeerVolume(userId, Number(e.currentTarget.value) / 100)}
    />
  );
}

/** A person's own mute and volume, set from their row; they change only what this user hears. */
function PeerControls({ userId }: { userId: Uuid }) {
  const setting = useStore(voice, (v) => v.peers[userId]);
  const volume = setting?.volume ?? 1;
  const muted = setting?.muted ?? false;
  const level = volume === 1 ? V.defaultVolume : percent(volume);
  const muteText = muted ? V.unmute : V.muteForMe;
  return (
    <span className="qv-peer">
      <button
        type="button"
        className="qv-peer-mute"
        aria-pressed={muted}
        aria-label={muteText}
        title={muteText}
        onClick={() => togglePeerMute(userId)}
      >
        <Icon name={muted ? "micOff" : "micOn"} />
      </button>
      <VolumeSlider userId={userId} volume={volume} level={level} />
      {volume !== 1 && (
        <button
          type="button"
          className="qv-peer-reset"
          aria-label={V.resetTo100}
          title={V.resetTo100}
          onClick={() => setPeerVolume(userId, 1)}
        >
          <Icon name="reset" />
        </button>
      )}
    </span>
  );
}

/** What is known of one participant's microphone: off only when the user's live room says so. */
function micOff(v: VoiceState, channelId: Uuid, userId: Uuid, me: Uuid | undefined): boolean {
  if (v.channelId !== channelId || !v.room) return false;
  return userId === me ? !v.media.mic : v.micsOff.includes(userId);
}

/**
 * A channel's participants in the user's order: the name (a click opens the menu on someone
 * else), rank badge and marks, and for others their own mute and volume.
 */
function PeopleList({
  channelId,
  people,
  list,
}: {
  channelId: Uuid;
  people: readonly Uuid[];
  list?: RefObject<HTMLUListElement | null>;
}) {
  const s = useStore(workspace, (x) => x);
  const v = useStore(voice, (x) => x);
  const speaking = v.channelId === channelId ? v.speaking : NOBODY;
  const [menu, setMenu] = useState<{ userId: Uuid; x: number; y: number } | null>(null);
  const me = s.me?.user.id;
  const ch = s.channels[channelId];
  return (
    <ul ref={list} className="qv-side-people" hidden={people.length === 0}>
      {people.map((id) => {
        const block = blockText(blocksOf(s.channelMod[channelId], id));
        const badge = rankBadge(s, ch, id);
        return (
          <li key={id}>
            <button
              type="button"
              {...reorderDrag(channelId, people, id)}
              data-testid="voice-participant"
              data-user-id={id}
              data-speaking={speaking.includes(id) ? "true" : undefined}
              className={speaking.includes(id) ? "qv-speaking" : undefined}
              onClick={(e) => id !== me && setMenu({ userId: id, x: e.clientX, y: e.clientY })}
            >
              <span className="qv-avatar" aria-hidden="true">
                {nameOf(s, id).slice(0, 1)}
              </span>
              {nameOf(s, id)}
              {badge && <span className="qv-badge">{badge}</span>}
              {block ? (
                <span className="qv-mark">{block}</span>
              ) : (
                micOff(v, channelId, id, me) && <span className="qv-mark">{V.micOff}</span>
              )}
              {id === me && v.deafened && <span className="qv-mark">{V.undeafen}</span>}
            </button>
            {id !== me && <PeerControls userId={id} />}
          </li>
        );
      })}
      {menu && <ParticipantMenu channelId={channelId} userId={menu.userId} at={menu} onClose={() => setMenu(null)} />}
    </ul>
  );
}

/**
 * The participants of one voice channel under its sidebar entry, as the server lists them.
 * The entry takes people dropped from other voice channels even while nobody is in it.
 */
export function VoiceParticipants({ channelId }: { channelId: Uuid }) {
  const s = useStore(workspace, (x) => x);
  const order = useStore(voice, (v) => v.order[channelId]);
  const list = useRef<HTMLUListElement>(null);
  useChannelDrop(list, channelId);
  return <PeopleList channelId={channelId} people={orderedTiles(roomPeople(s, channelId), order)} list={list} />;
}

/** The room's participant panel: everyone connected, the user included, in the user's order. */
export function ParticipantPanel({ channelId, people }: { channelId: Uuid; people: readonly Uuid[] }) {
  const title = `${V.participants}${people.length}${V.people}`;
  return (
    <aside className="qv-panel" aria-label={title}>
      <h3>{title}</h3>
      <PeopleList channelId={channelId} people={people} />
      <p className="qv-hint">{V.localOnly}</p>
    </aside>
  );
}

/** Volume and a personal mute for one other person; they change only what this user hears. */
export function ParticipantMenu({
  channelId,
  userId,
  at,
  onClose,
}: {
  channelId: Uuid;
  userId: Uuid;
  at: { x: number; y: number };
  onClose: () => void;
}) {
  const s = useStore(workspace, (x) => x);
  const setting = useStore(voice, (v) => v.peers[userId]);
  const deafened = useStore(voice, (v) => v.deafened);
  const ownOrder = useStore(voice, (v) => !!v.order[channelId]?.length);
  const box = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const outside = (e: MouseEvent) => {
      if (!box.current?.contains(e.target as Node)) close.current();
    };
    document.addEventListener("mousedown", outside);
    return () => document.removeEventListener("mousedown", outside);
  }, []);
  const name = nameOf(s, userId);
  const badge = rankBadge(s, s.channels[channelId], userId);
  const volume = setting?.volume ?? 1;
  const muted = setting?.muted ?? false;
  const heard = playbackVolume({ deafened: false, peers: { [userId]: { volume, muted } } }, userId);
  const left = Math.max(0, Math.min(at.x, window.innerWidth - 260));
  const top = Math.max(8, Math.min(at.y, window.innerHeight - 420));
  return createPortal(
    <div
      ref={box}
      className="qv-menu"
      role="dialog"
      aria-label={name}
      style={{ left, top }}
      onKeyDown={(e) => e.key === "Escape" && onClose()}
    >
      <p className="qv-menu-name">
        {name}
        {badge && <span className="qv-badge">{badge}</span>}
      </p>
      <label className="qv-volume">
        <span>
          {V.userVolume} <b>{muted ? V.mute : percent(heard)}</b>
        </span>
        <VolumeSlider userId={userId} volume={volume} />
      </label>
      <label>
        <input type="checkbox" checked={muted} onChange={() => togglePeerMute(userId)} />
        {V.mute} <span className="qv-hint">{V.muteHint}</span>
      </label>
      {(volume !== 1 || muted) && (
        <button type="button" className="secondary" onClick={() => resetPeer(userId)}>
          {V.resetVolume}
        </button>
      )}
      {deafened && <p className="qv-hint">{V.deafenedNote}</p>}
      {ownOrder ? (
        <button type="button" className="secondary" onClick={() => resetOrder(channelId)}>
          {V.resetOrder}
        </button>
      ) : (
        <p className="qv-hint">{V.orderHint}</p>
      )}
      <ModerationSection channelId={channelId} userId={userId} onDone={onClose} />
    </div>,
    document.body,
  );
}
