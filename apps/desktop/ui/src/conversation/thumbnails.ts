// Album images fetched through the preview loader: at most two loads run at once, later ones
// wait in arrival order, and each object address is revoked when its view lets it go.
import { useEffect, useRef, useState } from "react";
import { errorText } from "../contract/errors";
import type { Attachment } from "../model/types";
import { attachmentLoader, type Loader } from "../preview";

export const LOADS_AT_ONCE = 2;
/** Blobs up to this size are shown as they are. */
export const KEEP_BELOW = 262_144;
export const THUMB_SIDE = 480;
export const THUMB_QUALITY = 0.84;

/** The thumbnail's size for an image: scaled to 480 px on its longest side, never up, at least 1 px. */
export function thumbSize(width: number, height: number): { width: number; height: number; scale: number } {
  const scale = Math.min(1, THUMB_SIDE / Math.max(width, height, 1));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)), scale };
}

/**
 * A thumbnail of an image blob: small blobs, and any blob where the page cannot decode images,
 * stay as they are; a larger image is redrawn at 480 px and encoded as WebP, falling back to
 * the original when encoding yields nothing. `live` is asked before and after decoding.
 */
export async function reduceImage(blob: Blob, live: () => boolean): Promise<Blob | null> {
  if (blob.size <= KEEP_BELOW || typeof createImageBitmap !== "function") return blob;
  if (!live()) return null;
  const bitmap = await createImageBitmap(blob);
  try {
    if (!live()) return null;
    const size = thumbSize(bitmap.width, bitmap.height);
    if (size.scale === 1) return blob;
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    canvas.getContext("2d")?.drawImage(bitmap, 0, 0, size.width, size.height);
    const out = await new Promise<Blob | null>((resolve) => {
      canvas.toBlob(resolve, "image/webp", THUMB_QUALITY);
    });
    return out && out.size > 0 ? out : blob;
  } finally {
    bitmap.close();
  }
}

/** Runs jobs with at most `limit` at once, in the order they arrive. */
export function loadQueue(limit: number) {
  let running = 0;
  const waiting: (() => void)[] = [];
  const next = () => {
    if (running >= limit) return;
    const job = waiting.shift();
    if (!job) return;
    running++;
    job();
  };
  return <T>(work: () => Promise<T>): Promise<T> =>
    new Promise<T>((resolve, reject) => {
      waiting.push(() => {
        work()
          .then(resolve, reject)
          .finally(() => {
            running--;
            next();
          });
      });
      next();
    });
}

const queue = loadQueue(LOADS_AT_ONCE);

const savingData = () =>
  (navigator as Navigator & { connection?: { saveData?: boolean } }).connection?.saveData === true;

export type Loaded = { url: string } | { failed: true; error: string } | null;

/**
 * An image's object address, loaded once `visible` turns true and again for each new
 * `attempt`; null while loading. A thumbnail (`thumbnail`) is reduced and not loaded at all on
 * a data-saving connection. The bytes come from `load` when the view has its own loader, else
 * from the attachment's.
 */
export function useImageUrl(
  file: Attachment,
  visible: boolean,
  thumbnail: boolean,
  load?: Loader,
  attempt = 0,
): Loaded {
  const [loaded, setLoaded] = useState<Loaded>(null);
  const loader = useRef<Loader | undefined>(load);
  loader.current = load;
  useEffect(() => {
    if (!visible || (thumbnail && savingData())) return;
    // the cancellation check runs before the fetch, after it and around decoding
    const view = { live: true };
    const live = () => view.live;
    let url: string | null = null;
    setLoaded(null);
    queue(async () => {
      if (!live()) return null;
      const bytes = await (loader.current ?? attachmentLoader(file.id))();
      if (!live()) return null;
      const blob = new Blob([bytes as BlobPart], { type: file.content_type ?? "" });
      return thumbnail ? reduceImage(blob, live) : blob;
    }).then(
      (blob) => {
        if (!live() || !blob) return;
        url = URL.createObjectURL(blob);
        setLoaded({ url });
      },
      (e: unknown) => live() && setLoaded({ failed: true, error: errorText(e) }),
    );
    return () => {
      view.live = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [file.id, file.content_type, visible, thumbnail, attempt]);
  return loaded;
}

/** Whether an element has come within `margin` pixels of the viewport. */
export function useNearView<E extends Element>(margin: number): [React.RefObject<E | null>, boolean] {
  const ref = useRef<E>(null);
  const [near, setNear] = useState(false);
  useEffect(() => {
    const el = ref.current;
    if (!el || near) return;
    if (typeof IntersectionObserver !== "function") {
      setNear(true);
      return;
    }
    const io = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && setNear(true), {
      rootMargin: `${margin}px`,
    });
    io.observe(el);
    return () => io.disconnect();
  }, [margin, near]);
  return [ref, near];
}
