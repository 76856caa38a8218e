// The quick reactions of the hover bar: four fixed ones and up to two the user gave lately,
// kept per server and user in local storage. Another window of the page that changes the
// stored list changes this one's bar too.
import { useEffect, useMemo } from "react";
import { setReaction } from "../data/conversation";
import type { Message } from "../model/types";
import { createStore, useStore } from "../store/store";
import { workspace } from "../store/workspace";

export const QUICK_REACTIONS = ["✅", "👍", "❤️", "🔥"] as const;
export const RECENT_MAX = 2;
const LONGEST = 32;

export const recentKey = (server: string, userId: string) => `qm.recentReactions.v1.${server}.${userId}`;

/** The emoji without variation selectors, for telling two spellings of one emoji apart. */
const bare = (emoji: string) => emoji.replace(/[\uFE0E\uFE0F]/g, "");

const PICTURE = /\p{Extended_Pictographic}|\p{Regional_Indicator}/u;
const EMOJI_ONLY = /^(?:\p{Extended_Pictographic}|\p{Emoji_Component}|\u200D|\uFE0E|\uFE0F|\u20E3)+$/u;

/** Whether a value may stand in the recent list: a pictographic emoji of at most 32 characters. */
export function isEmoji(value: unknown): value is string {
  return typeof value === "string" && value.length <= LONGEST && EMOJI_ONLY.test(value) && PICTURE.test(value);
}

const FIXED = new Set<string>(QUICK_REACTIONS.map(bare));

/** Adds an emoji to a list unless it is not one, is fixed, or is there already. */
function admit(list: string[], value: unknown): string[] {
  if (!isEmoji(value) || FIXED.has(bare(value)) || list.some((x) => bare(x) === bare(value))) return list;
  return [...list, value];
}

/** The recent reactions a stored value holds; anything unreadable counts as none. */
export function parseRecent(raw: string | null): string[] {
  let value: unknown;
  try {
    value = raw === null ? [] : JSON.parse(raw);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.reduce<string[]>(admit, []).slice(0, RECENT_MAX);
}

/** The recent list after the user gave `emoji`: it moves to the front; fixed ones leave it as it was. */
export function withRecent(recent: readonly string[], emoji: string): string[] {
  if (!isEmoji(emoji) || FIXED.has(bare(emoji))) return [...recent];
  return recent.reduce<string[]>(admit, [emoji]).slice(0, RECENT_MAX);
}

const recentStore = createStore<{ key: string | null; recent: string[] }>({ key: null, recent: [] });

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

function currentKey(): string | null {
  const s = workspace.get();
  return s.me ? recentKey(s.serverUrl, s.me.user.id) : null;
}

function load(key: string | null): void {
  if (recentStore.get().key === key) return;
  recentStore.replace({ key, recent: key ? parseRecent(storage()?.getItem(key) ?? null) : [] });
}

if (typeof window !== "undefined")
  window.addEventListener("storage", (e) => {
    // a null key: the other window cleared the whole storage
    const key = recentStore.get().key;
    if (key && (e.key === key || e.key === null)) recentStore.replace({ key, recent: parseRecent(e.newValue) });
  });

/** Notes that the user gave a reaction; a refused save keeps the list for this page only. */
export function noteReaction(emoji: string): void {
  const key = currentKey();
  load(key);
  const cur = recentStore.get();
  const recent = withRecent(cur.recent, emoji);
  if (!key || recent.join("\n") === cur.recent.join("\n")) return;
  recentStore.replace({ key, recent });
  try {
    storage()?.setItem(key, JSON.stringify(recent));
  } catch {
    // the list still serves this window
  }
}

/** The hover bar's reactions: the fixed ones, then the user's recent ones. */
export function useQuickReactions(): string[] {
  const key = useStore(workspace, (s) => (s.me ? recentKey(s.serverUrl, s.me.user.id) : null));
  useEffect(() => load(key), [key]);
  const recent = useStore(recentStore, (s) => (s.key === key ? s.recent : null));
  return useMemo(() => [...QUICK_REACTIONS, ...(recent ?? [])], [recent]);
}

/** Adds the user's reaction, or takes it back when he already gave it. */
export async function toggleReaction(m: Message, emoji: string, meId: string): Promise<void> {
  const mine = m.reactions?.some((r) => r.emoji === emoji && r.user_ids.includes(meId)) ?? false;
  await setReaction(m, emoji, !mine);
  if (!mine) noteReaction(emoji);
}
