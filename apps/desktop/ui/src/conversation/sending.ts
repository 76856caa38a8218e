// Sending files: which files go inline, the choice between server upload and direct
// transfer, photo batches, and the transfer table fed by the native side's events.
import type { PickedFile } from "../contract/commands";
import type { TransferEvent } from "../contract/events";
import { T, TRANSFER_LINE } from "./texts";

/** A file waiting to be sent; a file the page holds itself carries its bytes. */
export interface Pending extends PickedFile {
  source?: Uint8Array;
}

/** A file from the clipboard, held by the page until it is pasted to the native side. */
export async function pageFile(f: File): Promise<Pending> {
  return {
    token: crypto.randomUUID(),
    name: f.name || "image.png",
    size: f.size,
    content_type: f.type,
    source: new Uint8Array(await f.arrayBuffer()),
  };
}

const IMAGE_EXT = /\.(png|jpe?g|gif|webp|bmp|avif|heic|heif|tiff?)$/i;

/** An image by its type or, without a telling type, by its name. */
export function isInlineImage(f: Pick<PickedFile, "name" | "content_type">): boolean {
  const type = typeof f.content_type === "string" ? f.content_type.toLowerCase() : "";
  if (type !== "" && type !== "application/octet-stream") return type.startsWith("image/");
  return IMAGE_EXT.test(f.name);
}

export const INLINE_MAX = 10;
export const FILES_MAX = 10;
export const PHOTOS_MAX = 100;
export const BATCH = 10;

export interface ModeInput {
  files: readonly Pick<PickedFile, "name" | "size" | "content_type">[];
  isDm: boolean;
  /** ATTACH_FILES and the right to write here. */
  canUpload: boolean;
  /** A direct message, SHARE_P2P and the right to write. */
  canSendDirect: boolean;
  uploadLimit: number;
}

export type Mode = "server" | "p2p";

export interface ModeDecision {
  server: boolean;
  p2p: boolean;
  /** Both are offered and the user picks. */
  choose: boolean;
  preferred: Mode | null;
  /** Why nothing can be sent, when so. */
  refusal: string | null;
  /** Why server upload is impossible, when the set is otherwise fine. */
  serverNote: string | null;
}

const sizeText = (n: number) =>
  n >= 1024 ** 3 ? `${+(n / 1024 ** 3).toFixed(1)}GB` : `${Math.round(n / 1024 ** 2)}MB`;

export function decideMode(s: ModeInput): ModeDecision {
  const images = s.files.filter(isInlineImage);
  const allImages = s.files.length > 0 && images.length === s.files.length;
  const tooLarge = s.files.some((f) => f.size > s.uploadLimit);
  let countNote: string | null = null;
  if (allImages && s.files.length > PHOTOS_MAX) countNote = T.photosMax;
  else if (!allImages && s.files.length > FILES_MAX) countNote = T.filesMax;
  const server = s.canUpload && s.files.length > 0 && countNote === null && !tooLarge;
  const imagesUploadable = images.every((f) => f.size <= s.uploadLimit) && (images.length === 0 || s.canUpload);
  const someOther = images.length < s.files.length;
  const p2p = s.canSendDirect && s.files.length <= FILES_MAX && someOther && imagesUploadable;
  // in a direct message of at most ten files, not all of them images, the user picks; a card
  // that cannot take the set says why
  const choose = s.isDm && s.files.length <= FILES_MAX && someOther && (server || p2p);
  // direct is preferred whenever possible; a set of images only is never sent directly
  const preferred: Mode | null = p2p ? "p2p" : server ? "server" : null;
  let refusal: string | null = null;
  if (!server && !p2p) {
    if (!s.canUpload && !s.canSendDirect) refusal = T.noAttach;
    else if (countNote) refusal = countNote;
    else if (tooLarge && !s.canSendDirect) refusal = T.uploadLimit(sizeText(s.uploadLimit));
    else if (images.length > 0 && !s.canUpload) refusal = T.imagesNeedUpload;
    else refusal = T.cannotSend;
  }
  const serverNote = !server && tooLarge ? T.perFileLimit(sizeText(s.uploadLimit)) : null;
  return { server, p2p, choose, preferred, refusal, serverNote };
}

/** The tokens of a send: in direct mode the inline images go apart, to be uploaded. */
export function splitTokens(files: readonly PickedFile[], mode: Mode): { tokens: string[]; imageTokens?: string[] } {
  if (mode === "server") return { tokens: files.map((f) => f.token) };
  const images = files.filter(isInlineImage);
  const rest = files.filter((f) => !isInlineImage(f));
  return images.length > 0
    ? { tokens: rest.map((f) => f.token), imageTokens: images.map((f) => f.token) }
    : { tokens: rest.map((f) => f.token) };
}

/** Photo batches of ten: [first, end) index pairs. */
export function photoBatches(count: number): [number, number][] {
  const out: [number, number][] = [];
  for (let i = 0; i < count; i += BATCH) out.push([i, Math.min(count, i + BATCH)]);
  return out;
}

export interface Transfer {
  id: string;
  mode: Mode;
  direction: "send" | "receive";
  filename: string;
  total: number;
  bytes: number;
  peer: string | null;
  fileId: string | null;
  state: "active" | "done" | "failed" | "cancelled";
  error: string | null;
  startedAt: number;
  endedAt: number | null;
  route: string | null;
  /** Bytes per second, smoothed over the progress events. */
  rate: number;
  /** When and at how many bytes the last progress event came. */
  lastAt: number;
  lastBytes: number;
}

/**
 * The smoothed rate after a progress event: 0.7 of the previous rate and 0.3 of the rate
 * since the previous event. The first event sets it outright, and an event at the same
 * instant as the previous one leaves it as it was.
 */
export function smoothRate(
  t: Pick<Transfer, "rate" | "lastAt" | "lastBytes">,
  bytes: number,
  at: number,
  first: boolean,
): number {
  const elapsed = (at - t.lastAt) / 1000;
  if (elapsed <= 0) return t.rate;
  const now = Math.max(0, bytes - t.lastBytes) / elapsed;
  return first ? now : 0.7 * t.rate + 0.3 * now;
}

/** Applies one transfer event to the table; an event for an unknown transfer other than "started" is ignored. */
export function applyTransfer(
  table: Record<string, Transfer>,
  e: TransferEvent,
  now: number,
): Record<string, Transfer> {
  const cur = table[e.id];
  if (e.kind === "started") {
    const t: Transfer = {
      id: e.id,
      mode: e.mode ?? "server",
      direction: e.direction ?? "send",
      filename: e.filename ?? "",
      total: e.total ?? 0,
      bytes: 0,
      peer: e.peer ?? null,
      fileId: e.file_id ?? null,
      state: "active",
      error: null,
      startedAt: now,
      endedAt: null,
      route: null,
      rate: 0,
      lastAt: now,
      lastBytes: 0,
    };
    return { ...table, [e.id]: t };
  }
  if (!cur) return table;
  let next: Transfer;
  switch (e.kind) {
    case "progress": {
      const bytes = e.bytes ?? cur.bytes;
      const first = cur.lastBytes === 0 && cur.rate === 0;
      next = {
        ...cur,
        bytes,
        total: e.total ?? cur.total,
        rate: smoothRate(cur, bytes, now, first),
        lastAt: now > cur.lastAt ? now : cur.lastAt,
        lastBytes: bytes,
      };
      break;
    }
    case "route":
      next = { ...cur, route: e.route ?? null };
      break;
    case "completed":
      next = { ...cur, state: "done", bytes: cur.total || cur.bytes, endedAt: now };
      break;
    case "failed":
      next = { ...cur, state: "failed", error: e.error ?? null, endedAt: now };
      break;
    case "cancelled":
      next = { ...cur, state: "cancelled", endedAt: now };
      break;
  }
  return { ...table, [e.id]: next };
}

export const DONE_VISIBLE_MS = 6000;

/** The transfers the list shows: active and failed ones and those finished less than 6 s ago, oldest first. */
export function visibleTransfers(table: Record<string, Transfer>, now: number): Transfer[] {
  return Object.values(table)
    .filter(
      (t) => t.state === "active" || t.state === "failed" || (t.endedAt !== null && now - t.endedAt < DONE_VISIBLE_MS),
    )
    .sort((a, b) => a.startedAt - b.startedAt);
}

const rateText = (r: number) =>
  r >= 1024 ** 2 ? `${(r / 1024 ** 2).toFixed(1)}MB` : r >= 1024 ? `${Math.round(r / 1024)}KB` : `${Math.round(r)}B`;

/** The transfer's status line. */
export function transferStatus(t: Transfer, peerName: string | null, https: boolean): string {
  const who = peerName ?? T.peer;
  const protectedNow = t.mode === "p2p" ? t.route !== null : https;
  if (t.state === "done") return T.done;
  if (t.state === "cancelled") return T.cancelled;
  if (t.state === "failed") return t.error || T.failed;
  if (t.mode === "p2p" && t.route === null) return who + T.connecting;
  const enc = protectedNow ? T.encrypted : "";
  const action =
    t.mode === "p2p"
      ? t.direction === "send"
        ? TRANSFER_LINE.sendingTo(who, enc)
        : TRANSFER_LINE.receivingFrom(who, enc)
      : `${enc}${t.direction === "send" ? TRANSFER_LINE.uploading : TRANSFER_LINE.downloading}`;
  const pct = t.total > 0 ? Math.floor((t.bytes / t.total) * 100) : 0;
  return `${action} · ${pct}%${t.rate > 0 ? ` · ${rateText(t.rate)}/s` : ""}`;
}
