import { useEffect, useRef, useState } from "react";
import {
  ARROW_STEP,
  clampCrop,
  CROP,
  drawCrop,
  INITIAL_CROP,
  JPEG_QUALITY,
  photoError,
  turned,
  zoomed,
  type Crop,
} from "./crop";
import { PHOTO as T } from "./texts";
import "./profile.css";

/** Loads the photo in use; without the host's consent to share it, it cannot be cropped and fails. */
function imageAt(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.crossOrigin = "anonymous";
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error("unreadable photo"));
    img.src = src;
  });
}

export interface PhotoHandle {
  /** the square as a JPEG data address, or null when no photo was chosen */
  dataUrl: () => string | null;
  /** whether the current photo is to be deleted on saving */
  removed: () => boolean;
}

/** Chooses and crops a photo; the owner reads the result through `handle` when saving. */
export function PhotoEditor({
  handle,
  current,
  onEditing,
}: {
  handle: React.RefObject<PhotoHandle | null>;
  /** the address of the photo in use, which the edit button reopens */
  current?: string | null;
  /** Told whether a photo is being edited. */
  onEditing?: (editing: boolean) => void;
}) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [img, setImg] = useState<ImageBitmap | null>(null);
  const [crop, setCrop] = useState<Crop>(INITIAL_CROP);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [removed, setRemoved] = useState(false);
  const drag = useRef<{ x: number; y: number; crop: Crop } | null>(null);

  useEffect(() => {
    const ctx = canvas.current?.getContext("2d");
    if (img && ctx) drawCrop(ctx, img, img.width, img.height, crop);
  }, [img, crop]);
  useEffect(() => onEditing?.(img !== null || removed), [img, removed, onEditing]);
  useEffect(() => {
    handle.current = {
      dataUrl: () => (img && canvas.current ? canvas.current.toDataURL("image/jpeg", JPEG_QUALITY) : null),
      removed: () => removed,
    };
  }, [handle, img, removed]);

  const open = (source: Promise<ImageBitmapSource>) => {
    setLoading(true);
    source
      .then((b) => createImageBitmap(b))
      .then((b) => {
        setImg(b);
        setCrop(INITIAL_CROP);
        setRemoved(false);
      })
      .catch(() => setError(T.cannotOpen))
      .finally(() => setLoading(false));
  };

  const set = (c: Crop) => img && setCrop(clampCrop(img.width, img.height, c));
  return (
    <div className="qm-photo">
      <label className="qm-file-button">
        {loading ? T.loading : img ? T.change : T.choose}
        <input
          type="file"
          accept="image/jpeg,image/png,image/webp"
          aria-label={T.choose}
          onChange={(e) => {
            const f = e.currentTarget.files?.[0];
            e.currentTarget.value = "";
            if (!f) return;
            const why = photoError(f);
            setError(why);
            if (why) return;
            open(Promise.resolve(f));
          }}
        />
      </label>
      {current && !img && !removed && (
        <>
          <button
            type="button"
            disabled={loading}
            onClick={() => {
              setError(null);
              open(imageAt(current));
            }}
          >
            {T.edit}
          </button>
          <button type="button" onClick={() => setRemoved(true)}>
            {T.remove}
          </button>
        </>
      )}
      {removed && (
        <p className="qm-hint" role="status">
          {T.removed}{" "}
          <button type="button" onClick={() => setRemoved(false)}>
            {T.cancel}
          </button>
        </p>
      )}
      <span className="qm-hint">{T.hint}</span>
      {error && <p role="alert">{error}</p>}
      {img && (
        <>
          <canvas
            ref={canvas}
            width={CROP}
            height={CROP}
            tabIndex={0}
            aria-label={T.move}
            data-testid="photo-crop"
            onPointerDown={(e) => {
              e.currentTarget.setPointerCapture(e.pointerId);
              drag.current = { x: e.clientX, y: e.clientY, crop };
            }}
            onPointerMove={(e) => {
              const d = drag.current;
              if (d) set({ ...d.crop, x: d.crop.x + e.clientX - d.x, y: d.crop.y + e.clientY - d.y });
            }}
            onPointerUp={() => (drag.current = null)}
            onKeyDown={(e) => {
              const step: Record<string, [number, number]> = {
                ArrowLeft: [-ARROW_STEP, 0],
                ArrowRight: [ARROW_STEP, 0],
                ArrowUp: [0, -ARROW_STEP],
                ArrowDown: [0, ARROW_STEP],
              };
              const s = step[e.key];
              if (!s) return;
              e.preventDefault();
              set({ ...crop, x: crop.x + s[0], y: crop.y + s[1] });
            }}
          />
          <p className="qm-hint">{T.move}</p>
          <label>
            {T.zoom}
            <input
              type="range"
              min={100}
              max={400}
              value={Math.round(crop.zoom * 100)}
              onChange={(e) => setCrop(zoomed(img.width, img.height, crop, Number(e.currentTarget.value) / 100))}
            />
          </label>
          <button type="button" onClick={() => setCrop(turned(img.width, img.height, crop))}>
            {T.rotate}
          </button>
          <button type="button" onClick={() => setCrop(INITIAL_CROP)}>
            {T.reset}
          </button>
          <button
            type="button"
            onClick={() => {
              setImg(null);
              setCrop(INITIAL_CROP);
            }}
          >
            {T.cancel}
          </button>
        </>
      )}
    </div>
  );
}
