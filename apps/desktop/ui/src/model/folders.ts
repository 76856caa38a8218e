// Automatic channel folders: where each of the user's text channels goes by how he uses it,
// and the usage record kept per server and user in local storage.
import type { Channel, Uuid } from "./types";

type ById<T> = Record<Uuid, T>;

export const DAY_MS = 86_400_000;
const WINDOW_DAYS = 14;

export interface FolderRules {
  enabled: boolean;
  /** Folders show once at least this many of the user's text channels have no organisation unit. */
  threshold: number;
  /** How many channels the "frequent" folder holds. */
  frequent: number;
  /** Idle days after which a channel counts as inactive, and as archived. */
  inactive: number;
  archive: number;
}

export const DEFAULT_RULES: FolderRules = { enabled: true, threshold: 20, frequent: 10, inactive: 30, archive: 90 };

export interface Usage {
  since: number;
  last?: number;
  /** Day number (epoch ms ÷ one day, rounded down) → uses that day. */
  counts: Record<string, number>;
  archived?: boolean;
  restored?: number;
}

export interface FolderStore {
  rules: FolderRules;
  usage: ById<Usage>;
}

export type FolderName = "frequent" | "channels" | "quiet" | "inactive" | "archived";
export const FOLDER_ORDER: readonly FolderName[] = ["frequent", "channels", "quiet", "inactive", "archived"];

export const dayNumber = (t: number) => Math.floor(t / DAY_MS);

/** Uses within the last 14 days, today included. */
export function recentUses(u: Usage, now: number): number {
  const today = dayNumber(now);
  let n = 0;
  for (const [day, count] of Object.entries(u.counts)) if (today - Number(day) < WINDOW_DAYS) n += count;
  return n;
}

/** Whole days since the last use (or since first seen); a restoring from the archive counts as use. */
export function idleDays(u: Usage, now: number): number {
  const idle = Math.floor((now - (u.last ?? u.since)) / DAY_MS);
  return u.restored !== undefined ? Math.min(idle, Math.floor((now - u.restored) / DAY_MS)) : idle;
}

export interface Placement {
  active: boolean;
  folder: ById<FolderName>;
}

/**
 * Places the user's text channels. A channel bound to a unit or a category, starred or in
 * a section gets no folder (unless marked archived). With folders inactive the rest go to
 * "channels"; active, they go by idleness, muting, and their uses of the last 14 days.
 */
export function placeChannels(
  channels: readonly Channel[],
  store: FolderStore,
  now: number,
  inSection: (c: Channel) => boolean,
): Placement {
  const mine = channels.filter((c) => c.kind === "text" && c.membership);
  const { rules } = store;
  const active = rules.enabled && mine.filter((c) => !c.org_unit_id).length >= rules.threshold;
  const folder: ById<FolderName> = {};
  const candidates: { id: Uuid; uses: number; last: number }[] = [];
  for (const c of mine) {
    const u = store.usage[c.id];
    if (u?.archived) {
      folder[c.id] = "archived";
      continue;
    }
    if (c.org_unit_id || c.category_id || c.membership?.starred || inSection(c)) continue;
    if (!active || !u) {
      folder[c.id] = "channels";
      continue;
    }
    const idle = idleDays(u, now);
    const uses = recentUses(u, now);
    if (idle >= rules.archive) folder[c.id] = "archived";
    else if (idle >= rules.inactive) folder[c.id] = "inactive";
    else if (c.membership?.muted) folder[c.id] = "quiet";
    else {
      folder[c.id] = "channels";
      if (uses >= 2) candidates.push({ id: c.id, uses, last: u.last ?? u.since });
    }
  }
  candidates.sort((a, b) => b.uses - a.uses || b.last - a.last);
  for (const c of candidates.slice(0, rules.frequent)) folder[c.id] = "frequent";
  return { active, folder };
}

/** Counts a use of a channel today, drops counts older than 14 days and sets the last use. */
export function recordUse(store: FolderStore, channelId: Uuid, now: number): FolderStore {
  const today = dayNumber(now);
  const prev = store.usage[channelId] ?? { since: now, counts: {} };
  const counts: Record<string, number> = {};
  for (const [day, n] of Object.entries(prev.counts)) if (today - Number(day) < WINDOW_DAYS) counts[day] = n;
  counts[today] = (counts[today] ?? 0) + 1;
  return { ...store, usage: { ...store.usage, [channelId]: { ...prev, counts, last: now } } };
}

/** Newly joined channels start being seen now; channels the user left are dropped. */
export function syncUsage(store: FolderStore, joined: readonly Uuid[], now: number): FolderStore {
  const usage: ById<Usage> = {};
  let changed = Object.keys(store.usage).length !== joined.length;
  for (const id of joined) {
    const u = store.usage[id];
    if (!u) changed = true;
    usage[id] = u ?? { since: now, counts: {} };
  }
  return changed ? { ...store, usage } : store;
}

export const foldersKey = (server: string, userId: Uuid) => `qm.channelFolders.v1.${server}.${userId}`;

/** A stored organisation is used only when it holds both its rules and its usage. */
export function parseFolders(text: string | null): FolderStore {
  try {
    const v = text ? (JSON.parse(text) as Record<string, unknown> | null) : null;
    const { rules, usage } = v ?? {};
    if (rules && typeof rules === "object" && usage && typeof usage === "object" && !Array.isArray(usage)) {
      return { rules: { ...DEFAULT_RULES, ...(rules as Partial<FolderRules>) }, usage: usage as ById<Usage> };
    }
  } catch {
    // an unreadable record starts afresh
  }
  return { rules: DEFAULT_RULES, usage: {} };
}

/** Puts a channel into the archive folder or takes it out; taking it out counts as use from now. */
export function setArchived(store: FolderStore, channelId: Uuid, on: boolean, now: number): FolderStore {
  const prev = store.usage[channelId] ?? { since: now, counts: {} };
  if (!!prev.archived === on) return store;
  const next: Usage = on ? { ...prev, archived: true } : { ...prev, archived: false, restored: now };
  return { ...store, usage: { ...store.usage, [channelId]: next } };
}
