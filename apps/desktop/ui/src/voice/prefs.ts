// What the user set for voice on this device, kept in local storage as JSON. A store that
// cannot be read or written is ignored: the settings then hold for this session only.
import type { CaptureOptions } from "../model/media";

export const PEERS_KEY = "qm.voice.peers";
export const PREFS_KEY = "qm.media.prefs";
export const ORDER_KEY = "qm.voice.order";
/** The most user ids kept for one channel's order. */
export const ORDER_MAX = 200;

export interface PeerSetting {
  volume: number;
  muted: boolean;
}

export interface MediaPrefs extends CaptureOptions {
  muteLargeRooms: boolean;
}

export const DEFAULT_PEER: PeerSetting = { volume: 1, muted: false };

export const DEFAULT_PREFS: MediaPrefs = {
  audioinput: "",
  audiooutput: "",
  videoinput: "",
  noiseSuppression: true,
  echoCancellation: true,
  autoGainControl: true,
  muteLargeRooms: true,
};

function storage(): Storage | null {
  try {
    return (globalThis as { localStorage?: Storage }).localStorage ?? null;
  } catch {
    return null;
  }
}

function readObject(key: string): Record<string, unknown> {
  try {
    const v = JSON.parse(storage()?.getItem(key) ?? "{}") as unknown;
    return v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

function write(key: string, value: object): void {
  try {
    storage()?.setItem(key, JSON.stringify(value));
  } catch {
    // kept in memory only
  }
}

export const clampVolume = (v: number) => (Number.isFinite(v) ? Math.min(2, Math.max(0, v)) : 1);

function toPeer(v: unknown): PeerSetting {
  const o = (v && typeof v === "object" ? v : {}) as { volume?: unknown; muted?: unknown };
  return {
    volume: typeof o.volume === "number" ? clampVolume(o.volume) : 1,
    muted: o.muted === true,
  };
}

export function readPeers(): Record<string, PeerSetting> {
  return Object.fromEntries(Object.entries(readObject(PEERS_KEY)).map(([id, v]) => [id, toPeer(v)]));
}

/** Stores one person's setting; a setting equal to the default is removed instead. */
export function writePeer(userId: string, setting: PeerSetting): Record<string, PeerSetting> {
  const clean = { volume: clampVolume(setting.volume), muted: setting.muted };
  const others = Object.entries(readPeers()).filter(([id]) => id !== userId);
  const isDefault = clean.volume === DEFAULT_PEER.volume && clean.muted === DEFAULT_PEER.muted;
  const all = Object.fromEntries(isDefault ? others : [...others, [userId, clean]]);
  write(PEERS_KEY, all);
  return all;
}

export function readPrefs(): MediaPrefs {
  const raw = readObject(PREFS_KEY);
  const out = { ...DEFAULT_PREFS };
  for (const key of Object.keys(DEFAULT_PREFS) as (keyof MediaPrefs)[]) {
    const v = raw[key];
    if (typeof v === typeof DEFAULT_PREFS[key]) (out as Record<string, unknown>)[key] = v;
  }
  return out;
}

export function writePrefs(prefs: MediaPrefs): void {
  write(PREFS_KEY, prefs);
}

export type Orders = Record<string, string[]>;

const toOrder = (v: unknown): string[] =>
  Array.isArray(v) ? [...new Set(v.filter((x): x is string => typeof x === "string"))].slice(0, ORDER_MAX) : [];

export function readOrders(): Orders {
  return Object.fromEntries(
    Object.entries(readObject(ORDER_KEY))
      .map(([id, v]) => [id, toOrder(v)] as const)
      .filter(([, ids]) => ids.length > 0),
  );
}

/** Stores one channel's order (an empty one drops the channel's entry) and answers all of them. */
export function writeOrder(channelId: string, ids: readonly string[]): Orders {
  const clean = toOrder(ids);
  const others = Object.entries(readOrders()).filter(([id]) => id !== channelId);
  const all = Object.fromEntries(clean.length ? [...others, [channelId, clean]] : others);
  write(ORDER_KEY, all);
  return all;
}
