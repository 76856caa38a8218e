// The call grid's arithmetic: the tile order, the page sizes offered with and without a screen
// share, which share is shown, the pages and where a change of size lands. Free of React and
// the DOM so the room view only draws what these decide.

import { V } from "./texts";

/** Tiles per page; "share" shows the shared screen alone. */
export type PageSize = 1 | 4 | 9 | "share";

export const DEFAULT_SIZE: PageSize = 4;
export const FOLLOW_MS = 1000;

/** The room's people in the user's own order; those not in it follow in arrival order. */
export function orderedTiles(arrival: readonly string[], order: readonly string[] | undefined): string[] {
  if (!order?.length) return [...arrival];
  const here = new Set(arrival);
  const first = order.filter((id, i) => here.has(id) && order.indexOf(id) === i);
  const placed = new Set(first);
  return [...first, ...arrival.filter((id) => !placed.has(id))];
}

/** Everyone in a live room in the user's stored order for it; the rest after, the user first. */
export const roomOrder = (me: string, peers: readonly string[], order: readonly string[] | undefined) =>
  orderedTiles([me, ...peers.filter((id) => id !== me)], order);

/** The bar shows unless this is a one-to-one call with both present, or when several screens are shared. */
export function showViewBar(v: { oneToOne: boolean; people: number; shares: number }): boolean {
  return !(v.oneToOne && v.people > 1) || v.shares > 1;
}

/** The sizes to choose from: 1, 4 and 9 without a share; the share alone, 1 and 4 with one. */
export function sizeChoices(hasShare: boolean, oneToOne: boolean): PageSize[] {
  if (!hasShare) return [1, 4, 9];
  return oneToOne ? ["share"] : ["share", 1, 4];
}

export const defaultSize = (hasShare: boolean): PageSize => (hasShare ? "share" : DEFAULT_SIZE);

/** A size the current choices hold, else their default. */
export function validSize(size: PageSize, hasShare: boolean, oneToOne: boolean): PageSize {
  return sizeChoices(hasShare, oneToOne).includes(size) ? size : defaultSize(hasShare);
}

export function sizeLabel(size: PageSize, hasShare: boolean): string {
  if (size === "share") return V.sizeShare;
  if (size === 1 && !hasShare) return V.sizeOne;
  return V.sizeMany(size);
}

/** The share on show: the one picked while it lasts, else the first remote share, else the user's own. */
export function shownShare(
  remoteSharers: readonly string[],
  mineShared: boolean,
  me: string,
  picked: string | null,
): string | null {
  const all = [...remoteSharers, ...(mineShared ? [me] : [])];
  if (picked && all.includes(picked)) return picked;
  return all[0] ?? null;
}

/** The tiles cut into pages of the size; the share alone has no tile pages. */
export function paginate(tiles: readonly string[], size: PageSize): string[][] {
  if (size === "share") return [];
  const pages: string[][] = [];
  for (let i = 0; i < tiles.length; i += size) pages.push(tiles.slice(i, i + size));
  return pages;
}

export const clampPage = (page: number, pages: number) => Math.max(0, Math.min(page, pages - 1));

export function pageOf(pages: readonly string[][], id: string | null | undefined): number {
  return id ? pages.findIndex((p) => p.includes(id)) : -1;
}

/** The first remote person speaking, whom speaker follow turns to. */
export function followedSpeaker(speaking: readonly string[], tiles: readonly string[], me: string): string | null {
  return tiles.find((id) => id !== me && speaking.includes(id)) ?? null;
}

export interface Resize {
  tiles: readonly string[];
  /** The page shown before the change, and its size. */
  page: number;
  from: PageSize;
  to: PageSize;
  me: string;
  followed: string | null;
  cameraOn: (id: string) => boolean;
}

/**
 * The page shown after choosing another size: the one holding the first tile of the page in
 * view, except that one per page turns to the followed speaker, else the first remote person
 * with a camera on the page in view, else the first remote person.
 */
export function pageAfterResize(r: Resize): number {
  const next = paginate(r.tiles, r.to);
  if (next.length === 0) return 0;
  const before = paginate(r.tiles, r.from)[r.page] ?? [];
  let target: string | undefined = before[0];
  if (r.to === 1) {
    const remote = (id: string) => id !== r.me;
    target = r.followed ?? before.filter(remote).find((id) => r.cameraOn(id)) ?? r.tiles.find(remote) ?? target;
  }
  return Math.max(0, pageOf(next, target));
}

/** One column for one tile, two up to four, else three. */
export const columns = (tiles: number) => (tiles <= 1 ? 1 : tiles <= 4 ? 2 : 3);
