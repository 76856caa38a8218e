// Photos in the page: decoding, normalising to a JPEG of at most 2200 px on a white
// background (turned 90° clockwise when rotating), and the 16 × 32 fingerprint.
import type { Photo } from "./machine";
import { fingerprint } from "./total";
import { RECEIPT_TEXT } from "./texts";

export type PhotoSource = Blob | HTMLVideoElement | Photo;

export const CONVERT_FAILED = RECEIPT_TEXT.convertFailed;
const LONGEST = 2200;

const isPhoto = (s: PhotoSource): s is Photo => !(s instanceof Blob) && !(s instanceof HTMLVideoElement);

async function drawable(src: PhotoSource): Promise<{ image: CanvasImageSource; width: number; height: number }> {
  if (src instanceof HTMLVideoElement) return { image: src, width: src.videoWidth, height: src.videoHeight };
  const blob = isPhoto(src) ? new Blob([src.bytes as BlobPart], { type: "image/jpeg" }) : src;
  const bitmap = await createImageBitmap(blob);
  return { image: bitmap, width: bitmap.width, height: bitmap.height };
}

function canvas(w: number, h: number): HTMLCanvasElement {
  const c = document.createElement("canvas");
  c.width = w;
  c.height = h;
  return c;
}

function encode(c: HTMLCanvasElement, quality: number): Promise<Uint8Array> {
  return new Promise((resolve, reject) =>
    c.toBlob(
      (b) =>
        b ? void b.arrayBuffer().then((a) => resolve(new Uint8Array(a)), reject) : reject(new Error(CONVERT_FAILED)),
      "image/jpeg",
      quality,
    ),
  );
}

function layoutOf(image: CanvasImageSource): Uint8Array {
  const c = canvas(16, 32);
  const g = c.getContext("2d", { willReadFrequently: true })!;
  g.drawImage(image, 0, 0, 16, 32);
  return fingerprint(g.getImageData(0, 0, 16, 32).data);
}

async function render(src: PhotoSource, longest: number, quality: number, rotate: boolean): Promise<Photo> {
  const { image, width, height } = await drawable(src);
  if (!width || !height) throw new Error(CONVERT_FAILED);
  const scale = Math.min(1, longest / Math.max(width, height));
  const w = Math.round(width * scale),
    h = Math.round(height * scale);
  const c = rotate ? canvas(h, w) : canvas(w, h);
  const g = c.getContext("2d");
  if (!g) throw new Error(CONVERT_FAILED);
  g.fillStyle = "#fff";
  g.fillRect(0, 0, c.width, c.height);
  if (rotate) {
    g.translate(h, 0);
    g.rotate(Math.PI / 2);
  }
  g.drawImage(image, 0, 0, w, h);
  const bytes = await encode(c, quality);
  return { bytes, width: c.width, height: c.height, layout: layoutOf(c) };
}

export const normalisePhoto = (src: PhotoSource, rotate = false) => render(src, LONGEST, rotate ? 0.9 : 0.87, rotate);

export const resizePhoto = (photo: Photo, longest: number, quality: number) => render(photo, longest, quality, false);

/** The green channel of a video frame drawn 128 px wide, for receipt detection. */
export function sampleFrame(video: HTMLVideoElement, c: HTMLCanvasElement, height: number): Uint8Array {
  c.width = 128;
  c.height = height;
  const g = c.getContext("2d", { willReadFrequently: true })!;
  g.drawImage(video, 0, 0, 128, height);
  const rgba = g.getImageData(0, 0, 128, height).data;
  const out = new Uint8Array(128 * height);
  for (let i = 0; i < out.length; i++) out[i] = rgba[i * 4 + 1]!;
  return out;
}
