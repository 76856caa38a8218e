// The profile photo's square crop: the image is scaled so its shorter side spans 320 × zoom,
// turned by quarter turns and shifted by an offset that keeps the square covered.
import { PHOTO } from "./texts";

export const CROP = 320;
export const JPEG_QUALITY = 0.91;
export const PHOTO_LIMIT = 15 * 1024 * 1024;
export const PHOTO_TYPES = ["image/jpeg", "image/png", "image/webp"];
export const ARROW_STEP = 8;

export interface Crop {
  zoom: number;
  /** quarter turns, 0 to 3 */
  turns: number;
  x: number;
  y: number;
}

export const INITIAL_CROP: Crop = { zoom: 1, turns: 0, x: 0, y: 0 };

/** The drawn size of the image after scaling and turning. */
export function drawnSize(w: number, h: number, c: Crop): { w: number; h: number } {
  const scale = (CROP * c.zoom) / Math.min(w, h);
  const sw = w * scale;
  const sh = h * scale;
  return c.turns % 2 ? { w: sh, h: sw } : { w: sw, h: sh };
}

export function clampCrop(w: number, h: number, c: Crop): Crop {
  const size = drawnSize(w, h, c);
  const mx = Math.max(0, size.w / 2 - CROP / 2);
  const my = Math.max(0, size.h / 2 - CROP / 2);
  // "+ 0" turns a negative zero into zero
  return { ...c, x: Math.min(mx, Math.max(-mx, c.x)) + 0, y: Math.min(my, Math.max(-my, c.y)) + 0 };
}

/** A quarter turn: the offset (x, y) becomes (−y, x). */
export const turned = (w: number, h: number, c: Crop): Crop =>
  clampCrop(w, h, { ...c, turns: (c.turns + 1) % 4, x: -c.y, y: c.x });

/** A new zoom scales the offset with it. */
export const zoomed = (w: number, h: number, c: Crop, zoom: number): Crop =>
  clampCrop(w, h, { ...c, zoom, x: (c.x * zoom) / c.zoom, y: (c.y * zoom) / c.zoom });

export function drawCrop(ctx: CanvasRenderingContext2D, img: CanvasImageSource, w: number, h: number, c: Crop): void {
  const scale = (CROP * c.zoom) / Math.min(w, h);
  ctx.fillStyle = "#fff";
  ctx.fillRect(0, 0, CROP, CROP);
  ctx.save();
  ctx.translate(CROP / 2 + c.x, CROP / 2 + c.y);
  ctx.rotate((c.turns * Math.PI) / 2);
  ctx.drawImage(img, (-w * scale) / 2, (-h * scale) / 2, w * scale, h * scale);
  ctx.restore();
}

export function photoError(f: File): string | null {
  if (!PHOTO_TYPES.includes(f.type)) return PHOTO.wrongType;
  if (f.size > PHOTO_LIMIT) return PHOTO.tooLarge;
  return null;
}
