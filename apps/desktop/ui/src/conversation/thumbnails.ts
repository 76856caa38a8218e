// Album images fetched through the preview loader: at most two loads run at once, later ones
// wait in arrival order, and each object address is revoked when its view lets it go.
import { useEffect, useRef, useState } from "react";
import { commands } from "../contract/commands";
import type { Attachment } from "../model/types";

export const LOADS_AT_ONCE = 2;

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

export type Loaded = { url: string } | { failed: true } | null;

/**
 * An image's object address, loaded once `visible` turns true (a thumbnail skips loading on a
 * data-saving connection unless `always`); null while loading.
 */
export function useImageUrl(file: Attachment, visible: boolean, always = false): Loaded {
  const [loaded, setLoaded] = useState<Loaded>(null);
  useEffect(() => {
    if (!visible || (!always && savingData())) return;
    let live = true;
    let url: string | null = null;
    setLoaded(null);
    queue(() => {
      if (!live) return Promise.resolve(null);
      return commands.preview_document({ attachmentId: file.id, library: false });
    }).then(
      (bytes) => {
        if (!live || !bytes) return;
        url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: file.content_type ?? "" }));
        setLoaded({ url });
      },
      () => live && setLoaded({ failed: true }),
    );
    return () => {
      live = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [file.id, file.content_type, visible, always]);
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
