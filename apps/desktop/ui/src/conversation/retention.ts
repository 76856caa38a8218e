// Attachments the server keeps for a limited time: the expiry line, the extension request,
// which photos of an album are still there, and when to look again.
import { extendAttachment } from "../data/conversation";
import type { Attachment, Retention } from "../model/types";
import { IMAGE_TYPES, previewKind } from "../model/preview";
import { RETENTION } from "./texts";

export const MAX_EXTENSIONS = 3;
const DAY_MS = 86_400_000;

const expiryFormat = new Intl.DateTimeFormat("ko-KR", {
  year: "numeric",
  month: "long",
  day: "numeric",
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});

export const expiryText = (r: Retention) => expiryFormat.format(new Date(r.expires_at));

export const extensionsOf = (r: Retention) =>
  typeof r.extensions === "number" && r.extensions >= 0 ? Math.floor(r.extensions) : 0;

export function retentionLine(r: Retention): string {
  return RETENTION.line(expiryText(r), extensionsOf(r), MAX_EXTENSIONS);
}

/** An attachment whose keeping time has passed; one without a readable record never expires. */
export function isExpired(a: Pick<Attachment, "retention">, now: number): boolean {
  const at = a.retention ? Date.parse(a.retention.expires_at) : NaN;
  return Number.isFinite(at) && at <= now;
}

/** How long until the next of these attachments expires: at least 1 ms, at most a day; null when none will. */
export function nextExpiryIn(files: readonly Pick<Attachment, "retention">[], now: number): number | null {
  let next = Infinity;
  for (const f of files) {
    const at = f.retention ? Date.parse(f.retention.expires_at) : NaN;
    if (Number.isFinite(at) && at > now) next = Math.min(next, at - now);
  }
  return next === Infinity ? null : Math.min(DAY_MS, Math.max(1, next));
}

/**
 * Asks the server to keep an attachment 30 days longer, saying how many extensions the user
 * saw; the answer replaces the record only when it counts more extensions.
 */
export async function extendRetention(id: string, current: Retention): Promise<Retention> {
  const next = await extendAttachment(id, extensionsOf(current));
  return next && extensionsOf(next) > extensionsOf(current)
    ? { expires_at: next.expires_at, extensions: next.extensions }
    : current;
}

const PHOTO_TYPES = new Set([...IMAGE_TYPES, "image/avif", "image/heic", "image/heif", "image/tiff"]);

/** A message's attachments form an album when more than one is an image and all are photos. */
export function isAlbum(files: readonly Attachment[]): boolean {
  return (
    files.filter((f) => previewKind(f) === "image").length > 1 &&
    files.every((f) => PHOTO_TYPES.has((f.content_type ?? "").toLowerCase()))
  );
}

export const ALBUM_GRID = 4;

/** The album's photos still kept, the first four of them for the grid, and how many more follow. */
export function albumLayout(files: readonly Attachment[], now: number) {
  const live = files.filter((f) => !isExpired(f, now));
  const grid = live.slice(0, ALBUM_GRID);
  return { live, grid, more: live.length - grid.length, expired: files.length - live.length };
}

/** A one-finger swipe across the album viewer: −1 back (to the right), 1 on, 0 not a swipe. */
export function swipeStep(dx: number, dy: number): -1 | 0 | 1 {
  if (Math.abs(dx) <= 45 || Math.abs(dx) <= 1.5 * Math.abs(dy)) return 0;
  return dx > 0 ? -1 : 1;
}
