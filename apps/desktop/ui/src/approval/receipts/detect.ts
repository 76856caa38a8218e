// Finds a receipt lying on a darker background in a small sampled frame (green channel).

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** `green` holds width × height intensities in row order. Returns the box as fractions, or null. */
export function detectReceipt(green: Uint8Array | Uint8ClampedArray, width: number, height: number): Box | null {
  const at = (x: number, y: number) => green[y * width + x]!;
  let border = 0;
  for (let x = 0; x < width; x++) border += at(x, 0) + at(x, height - 1);
  for (let y = 0; y < height; y++) border += at(0, y) + at(width - 1, y);
  border /= 2 * width + 2 * height;
  const threshold = Math.max(110, border + 42);
  if (threshold > 248) return null;

  let top = -1,
    bottom = -1,
    left = width,
    right = -1,
    bright = 0;
  for (let y = 0; y < height; y++) {
    let count = 0,
      first = -1,
      last = -1;
    for (let x = 0; x < width; x++) {
      if (at(x, y) >= threshold) {
        count++;
        if (first < 0) first = x;
        last = x;
      }
    }
    if (count < 0.16 * width) continue;
    if (top < 0) top = y;
    bottom = y;
    left = Math.min(left, first);
    right = Math.max(right, last);
    bright += count;
  }
  if (top < 0) return null;
  const w = right - left + 1,
    h = bottom - top + 1;
  if (left < 2 || top < 2 || right > width - 3 || bottom > height - 3) return null;
  if (w < 0.22 * width || h < 0.42 * height || bright < 0.6 * w * h) return null;

  let strokes = 0;
  for (let y = Math.max(top + 3, 2); y <= Math.min(bottom - 3, height - 3); y++) {
    for (let x = left + 3; x <= right - 3; x++) {
      const v = at(x, y);
      if (v < at(x, y - 2) - 30 && v < at(x, y + 2) - 30) strokes++;
    }
  }
  if (strokes < 0.004 * w * h) return null;
  return { left: left / width, top: top / height, right: (right + 1) / width, bottom: (bottom + 1) / height };
}

/** Two boxes are the same when every coordinate moved by at most 0.025 of the frame. */
export function sameBox(a: Box | null, b: Box | null): boolean {
  if (!a || !b) return false;
  return (
    Math.abs(a.left - b.left) <= 0.025 &&
    Math.abs(a.top - b.top) <= 0.025 &&
    Math.abs(a.right - b.right) <= 0.025 &&
    Math.abs(a.bottom - b.bottom) <= 0.025
  );
}

/** The sampling frame's height for a video: max(48, round(128 × h / w)). */
export const sampleHeight = (vw: number, vh: number) => Math.max(48, Math.round((128 * vh) / (vw || 1)));
