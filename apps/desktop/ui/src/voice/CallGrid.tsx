import { useEffect, useRef, useState } from "react";
import type { Channel, Uuid } from "../model/types";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import {
  clampPage,
  columns,
  defaultSize,
  followedSpeaker,
  FOLLOW_MS,
  pageAfterResize,
  pageOf,
  paginate,
  roomOrder,
  shownShare,
  showViewBar,
  sizeChoices,
  sizeLabel,
  validSize,
  type PageSize,
} from "./grid";
import type { MediaRoom, VideoSource } from "../model/media";
import { ParticipantMenu } from "./Participants";
import { nameOf, rankBadge } from "./people";
import { reorderDrag } from "./drag";
import { blocksOf, voice } from "./store";
import { V } from "./texts";

/** Shows one participant's camera or screen while mounted, receiving it only meanwhile. */
function useVideo(room: MediaRoom, userId: Uuid, me: boolean, source: VideoSource, on: boolean, place?: unknown) {
  const video = useRef<HTMLVideoElement>(null);
  const version = useStore(voice, (v) => v.version);
  useEffect(() => {
    if (!on || !video.current) return;
    if (!me) room.setVideoSubscribed(userId, source, true);
    const detach = room.attachVideo(me ? "" : userId, source, video.current);
    return () => {
      detach();
      if (!me) room.setVideoSubscribed(userId, source, false);
    };
  }, [room, userId, me, source, on, version, place]);
  return video;
}

/** One participant's tile: the speaking highlight, the video or the avatar, and the label. */
function Tile({
  room,
  channelId,
  userId,
  me,
  shown,
}: {
  room: MediaRoom;
  channelId: Uuid;
  userId: Uuid;
  me: boolean;
  shown: readonly Uuid[];
}) {
  const s = useStore(workspace, (x) => x);
  const v = useStore(voice, (x) => x);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const peer = me ? null : room.peers().find((p) => p.identity === userId);
  const cameraOn = me ? v.media.camera : !!peer?.cameraOn;
  const micOn = me ? v.media.mic : !!peer?.micOn;
  const video = useVideo(room, userId, me, "camera", cameraOn);
  const block = blocksOf(s.channelMod[channelId], userId);
  const setting = v.peers[userId];
  const volume = setting?.muted ? 0 : (setting?.volume ?? 1);
  const speaking = v.speaking.includes(userId);
  const badge = rankBadge(s, s.channels[channelId], userId);
  return (
    <li
      className={`qv-tile${speaking ? " qv-speaking" : ""}`}
      data-testid="voice-tile"
      data-user-id={userId}
      data-speaking={speaking ? "true" : undefined}
      {...reorderDrag(channelId, shown, userId)}
    >
      {cameraOn ? (
        <video ref={video} autoPlay playsInline muted className={me ? "qv-mirror" : undefined} />
      ) : (
        <span className="qv-avatar" aria-hidden="true">
          {nameOf(s, userId).slice(0, 1)}
        </span>
      )}
      <span className="qv-label">
        {badge && <span className="qv-badge">{badge}</span>}
        {!micOn && <span className="qv-mark">{block.mic ? V.micBlocked : V.micOff}</span>}
        {block.camera && <span className="qv-mark">{V.cameraBlocked}</span>}
        {me && v.deafened && <span className="qv-mark">{V.undeafen}</span>}
        {nameOf(s, userId)}
        {me && V.me}
      </span>
      {!me && (
        <button type="button" className="qv-tile-volume" onClick={(e) => setMenu({ x: e.clientX, y: e.clientY })}>
          {volume === 1 ? V.tileVolume : `${Math.round(volume * 100)}%`}
        </button>
      )}
      {menu && <ParticipantMenu channelId={channelId} userId={userId} at={menu} onClose={() => setMenu(null)} />}
    </li>
  );
}

/** The shared screen on show, with the page's full screen or, where that is refused, a dialog. */
function ShareTile({ room, userId, me }: { room: MediaRoom; userId: Uuid; me: boolean }) {
  const name = useStore(workspace, (s) => nameOf(s, userId));
  const [dialog, setDialog] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  // one element shows the screen, inline or in the dialog, so it is received once
  const video = useVideo(room, userId, me, "screen", true, dialog);
  const fullScreen = () => {
    const el = box.current;
    if (el && document.fullscreenEnabled) el.requestFullscreen().catch(() => setDialog(true));
    else setDialog(true);
  };
  const label = name + V.screenOf;
  return (
    <div className="qv-share" ref={box} data-testid="voice-share" data-user-id={userId}>
      {!dialog && <video ref={video} autoPlay playsInline muted />}
      <span className="qv-label">{label}</span>
      <button type="button" className="qv-tile-volume" onClick={fullScreen}>
        {V.fullScreen}
      </button>
      {dialog && (
        <div className="qm-modal qv-full" role="dialog" aria-label={label}>
          <video ref={video} autoPlay playsInline muted />
          <button type="button" onClick={() => setDialog(false)}>
            {V.exitFullScreen}
          </button>
        </div>
      )}
    </div>
  );
}

/**
 * The room's tiles in the user's order, cut into pages, with a shared screen above them, the
 * view bar to choose the page size and the share, and speaker follow.
 */
export function CallGrid({ ch, room }: { ch: Channel; room: MediaRoom }) {
  const s = useStore(workspace, (x) => x);
  const v = useStore(voice, (x) => x);
  const meId = s.me?.user.id ?? "";
  const peers = room.peers();
  const tiles = roomOrder(
    meId,
    peers.map((p) => p.identity),
    v.order[ch.id],
  );
  const sharers = peers.filter((p) => p.screenOn).map((p) => p.identity);
  const shareCount = sharers.length + (v.media.screen ? 1 : 0);
  const hasShare = shareCount > 0;
  const oneToOne = ch.kind === "dm";
  // the size chosen with a share and the one without are kept apart
  const [chosen, setChosen] = useState<{ plain?: PageSize; share?: PageSize }>({});
  const [picked, setPicked] = useState<Uuid | null>(null);
  const [page, setPage] = useState(0);
  const [follow, setFollow] = useState(true);
  const size = validSize((hasShare ? chosen.share : chosen.plain) ?? defaultSize(hasShare), hasShare, oneToOne);
  const share = shownShare(sharers, v.media.screen, meId, picked);
  const pages = paginate(tiles, size);
  const current = clampPage(page, pages.length);
  const followed = followedSpeaker(v.speaking, tiles, meId);
  const followPage = follow ? pageOf(pages, followed) : -1;
  useEffect(() => {
    if (followPage < 0 || followPage === current) return;
    const t = setTimeout(() => setPage(followPage), FOLLOW_MS);
    return () => clearTimeout(t);
  }, [followPage, current]);
  const choose = (to: PageSize) => {
    const cameraOn = (id: string) => !!peers.find((p) => p.identity === id)?.cameraOn;
    setPage(pageAfterResize({ tiles, page: current, from: size, to, me: meId, followed, cameraOn }));
    setChosen((c) => (hasShare ? { ...c, share: to } : { ...c, plain: to }));
  };
  const turn = (by: number) => {
    setFollow(false);
    setPage(clampPage(current + by, pages.length));
  };
  const onPage = pages[current] ?? [];
  const shareOptions = [...sharers, ...(v.media.screen ? [meId] : [])];
  return (
    <>
      {showViewBar({ oneToOne, people: tiles.length, shares: shareCount }) && (
        <div className="qv-viewbar" data-testid="voice-view-bar">
          {sizeChoices(hasShare, oneToOne).map((c) => (
            <button key={c} type="button" aria-pressed={c === size} onClick={() => choose(c)}>
              {sizeLabel(c, hasShare)}
            </button>
          ))}
          {shareCount > 1 && (
            <label>
              {V.pickShare}{" "}
              <select value={share ?? ""} onChange={(e) => setPicked(e.currentTarget.value)}>
                {shareOptions.map((id) => (
                  <option key={id} value={id}>
                    {nameOf(s, id) + V.screenOf}
                  </option>
                ))}
              </select>
            </label>
          )}
          {pages.length > 1 && (
            <span className="qv-pages">
              <button type="button" disabled={current === 0} onClick={() => turn(-1)}>
                {V.prevPage}
              </button>
              <span>{`${current + 1} / ${pages.length}`}</span>
              <button type="button" disabled={current === pages.length - 1} onClick={() => turn(1)}>
                {V.nextPage}
              </button>
            </span>
          )}
          <label title={V.followHint}>
            <input type="checkbox" checked={follow} onChange={(e) => setFollow(e.currentTarget.checked)} />
            {V.follow}
          </label>
        </div>
      )}
      {share && <ShareTile key={share} room={room} userId={share} me={share === meId} />}
      {onPage.length > 0 && (
        <ul className={`qv-grid qv-cols-${columns(onPage.length)}`}>
          {onPage.map((id) => (
            <Tile key={id} room={room} channelId={ch.id} userId={id} me={id === meId} shown={tiles} />
          ))}
        </ul>
      )}
    </>
  );
}
