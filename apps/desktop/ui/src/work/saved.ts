import { commands } from "../contract/commands";
import type { Item } from "../model/events";
import type { Message } from "../model/types";
import { removeSavedItem } from "../data/conversation";
import { completeSavedItem } from "../data/work";
import { applyEvent } from "../store/workspace";
import { SAVED as T } from "./texts";

// Saved items as the saved view (`NAV.later`) sorts and changes them.

const stamp = (v: unknown) => (typeof v === "string" && v !== "" ? v : null);

/** An item counts as done once it carries a completion time. */
export const isCompleted = (x: Item) => stamp(x.completed_at) !== null;

/** Items in progress and completed ones, each newest first. */
export function savedTabs(items: readonly Item[]): { open: Item[]; done: Item[] } {
  const sorted = [...items].sort((a, b) => (stamp(b.created_at) ?? "").localeCompare(stamp(a.created_at) ?? ""));
  return { open: sorted.filter((x) => !isCompleted(x)), done: sorted.filter(isCompleted) };
}

const when = (iso: string) =>
  new Date(iso).toLocaleString("ko-KR", { month: "long", day: "numeric", hour: "2-digit", minute: "2-digit" });

/** The reminder line; an open item whose time has passed is marked overdue. */
export function reminderText(x: Item, now: number): string | null {
  const at = stamp(x.remind_at);
  if (at === null) return null;
  const overdue = !isCompleted(x) && Date.parse(at) < now;
  return `${T.reminder} ${overdue ? T.overdue : ""}${when(at)}`;
}

/** Marks the item done; the server's answer replaces it. */
export async function completeSaved(x: Item): Promise<void> {
  const completed_at = new Date().toISOString();
  const answer = await completeSavedItem(x.id, completed_at);
  applyEvent({ t: "saved_upsert", d: answer ?? { ...x, completed_at } });
}

export async function deleteSaved(x: Item): Promise<void> {
  await removeSavedItem(x.id);
  applyEvent({ t: "saved_remove", d: { id: x.id } });
}

/** The saved message's text: from the loaded list, else fetched around it; null when it cannot be seen. */
export async function savedMessageText(x: Item, loaded: readonly Message[] | undefined): Promise<string | null> {
  const channelId = stamp(x.channel_id);
  const messageId = stamp(x.message_id);
  if (channelId === null || messageId === null) return null;
  const find = (list: readonly Message[]) => list.find((m) => m.id === messageId)?.content ?? null;
  const have = loaded ? find(loaded) : null;
  if (have !== null) return have;
  const page = await commands.list_messages({ channelId, around: messageId });
  return find(page);
}
