import { useEffect, useMemo, useRef, useState, type TouchEvent } from "react";
import { commands } from "../contract/commands";
import { errorText } from "../contract/errors";
import type { Attachment, Retention } from "../model/types";
import type { Loader } from "../preview";
import { Kept, PreviewModal } from "./Attachments";
import { fileSize } from "../model/preview";
import { albumLayout, nextExpiryIn, swipeStep } from "./retention";
import { useImageUrl, useNearView } from "./thumbnails";
import { Icon } from "../ui/icons";
import { Slot } from "../store/slots";
import { ALBUM, ATTACHMENT } from "./texts";

const THUMB_MARGIN = 100;

/** How an album reaches its photos' bytes and records a photo's longer keeping time. */
interface AlbumHost {
  own: boolean;
  loaderFor: (f: Attachment) => Loader;
  onExtended: (id: string, r: Retention) => void;
}

function Thumb({ file, more, load, onOpen }: { file: Attachment; more: number; load: Loader; onOpen: () => void }) {
  const [ref, near] = useNearView<HTMLButtonElement>(THUMB_MARGIN);
  const loaded = useImageUrl(file, near, true, load);
  return (
    <button
      ref={ref}
      type="button"
      className="vq-chat-image"
      aria-label={ATTACHMENT.enlarge(file.filename)}
      onClick={onOpen}
    >
      {loaded && "url" in loaded ? (
        <img src={loaded.url} alt="" />
      ) : (
        <span className="vq-album-icon" aria-hidden="true">
          <Icon name="image" />
        </span>
      )}
      {more > 0 && <span className="vq-album-more">+{more}</span>}
    </button>
  );
}

/** The current time, looked at again when one of the files expires and when the page shows. */
export function useExpiryClock(files: readonly Attachment[]): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const wait = nextExpiryIn(files, now);
    const t = wait === null ? undefined : setTimeout(() => setNow(Date.now()), wait);
    const onShow = () => document.visibilityState === "visible" && setNow(Date.now());
    document.addEventListener("visibilitychange", onShow);
    return () => {
      clearTimeout(t);
      document.removeEventListener("visibilitychange", onShow);
    };
  }, [files, now]);
  return now;
}

const typing = (t: EventTarget | null) => t instanceof HTMLElement && !!t.closest("input, textarea");

/** The preview of one album photo with the way to the previous and the next one, and its
 * keeping time. */
function AlbumViewer({
  photos,
  start,
  host,
  onClose,
}: {
  photos: Attachment[];
  start: number;
  host: AlbumHost;
  onClose: () => void;
}) {
  const [at, setAt] = useState(start);
  const last = photos.length - 1;
  const go = (to: number) => setAt(Math.min(last, Math.max(0, to)));
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (document.querySelector(".ai-file-modal") || typing(e.target)) return;
      if (e.key === "ArrowLeft") setAt((n) => Math.max(0, n - 1));
      else if (e.key === "ArrowRight") setAt((n) => Math.min(last, n + 1));
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [last]);
  const photo = photos[Math.min(at, last)]!;
  const { loaderFor } = host;
  const load = useMemo(() => loaderFor(photo), [loaderFor, photo]);
  const touch = useRef<{ x: number; y: number } | null>(null);
  const onTouchStart = (e: TouchEvent) => {
    const zoomed = e.target instanceof Element && !!e.target.closest("[data-zoomed]");
    const t = e.touches[0];
    touch.current = e.touches.length === 1 && t && !zoomed ? { x: t.clientX, y: t.clientY } : null;
  };
  const onTouchEnd = (e: TouchEvent) => {
    const from = touch.current;
    const t = e.changedTouches[0];
    touch.current = null;
    if (from && t) go(at + swipeStep(t.clientX - from.x, t.clientY - from.y));
  };
  return (
    // touches inside the viewer's portal reach this wrapper through the component tree
    <div className="vq-album-swipe" onTouchStart={onTouchStart} onTouchEnd={onTouchEnd}>
      <PreviewModal
        file={photo}
        load={load}
        actions={<Slot name="askFile" props={{ file: photo }} />}
        onClose={onClose}
        nav={
          <nav className="vq-album-nav">
            <button type="button" disabled={at === 0} onClick={() => go(at - 1)}>
              {ALBUM.previous}
            </button>
            <span>
              {at + 1} / {photos.length}
            </span>
            <button type="button" disabled={at === last} onClick={() => go(at + 1)}>
              {ALBUM.next}
            </button>
            {photo.retention && (
              <Kept
                retention={photo.retention}
                id={photo.id}
                own={host.own}
                onChange={(r) => host.onExtended(photo.id, r)}
              />
            )}
          </nav>
        }
      />
    </div>
  );
}

/** Several photos of one message: a grid of four, the count and size, and downloading them all. */
export function Album({ files, ...host }: { files: Attachment[] } & AlbumHost) {
  const now = useExpiryClock(files);
  const { live, grid, more, expired } = albumLayout(files, now);
  const [open, setOpen] = useState<number | null>(null);
  const [done, setDone] = useState<number | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  if (live.length === 0) return <p className="vq-hint vq-album">{ALBUM.allExpired(files.length)}</p>;
  const total = live.reduce((n, f) => n + f.size, 0);
  const downloadAll = async () => {
    setStatus(null);
    try {
      for (let i = 0; i < live.length; i++) {
        setDone(i);
        const f = live[i]!;
        await commands.download_attachment({
          attachment: { id: f.id, filename: f.filename, size: f.size, content_type: f.content_type ?? null },
          library: false,
        });
      }
      setStatus(ALBUM.downloading);
    } catch (e) {
      setStatus(errorText(e));
    } finally {
      setDone(null);
    }
  };
  return (
    <div className="vq-album" data-testid="album">
      <div className="vq-album-grid">
        {grid.map((f, i) => (
          <Thumb
            key={f.id}
            file={f}
            more={i === grid.length - 1 ? more : 0}
            load={host.loaderFor(f)}
            onOpen={() => setOpen(i)}
          />
        ))}
      </div>
      <p className="vq-hint">
        {ALBUM.summary(live.length, fileSize(total))}{" "}
        <button type="button" className="secondary" disabled={done !== null} onClick={() => void downloadAll()}>
          {done === null ? ALBUM.downloadAll : `${done}/${live.length}`}
        </button>
        {expired > 0 && ALBUM.someExpired(expired)}
      </p>
      {status && <p className="vq-hint">{status}</p>}
      {open !== null && <AlbumViewer photos={live} start={open} host={host} onClose={() => setOpen(null)} />}
    </div>
  );
}
