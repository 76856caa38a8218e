// The user's scheduled messages: their order in the view, and changing or withdrawing one
// before the server posts it.
import type { Item } from "../model/events";
import type { Uuid } from "../model/types";
import { localMinute } from "../model/dates";
import { scheduleRefusal, sendTimeRefusal } from "../data/schedule";
import { deleteScheduledItem, patchScheduled } from "../data/work";
import { applyEvent } from "../store/workspace";

export interface Scheduled {
  id: Uuid;
  channel_id: Uuid;
  thread_id: Uuid | null;
  also_in_channel: boolean;
  content: string;
  send_at: string;
  created_at: string;
}

const asScheduled = (x: Item): Scheduled | null =>
  typeof x.channel_id === "string" && typeof x.content === "string" && typeof x.send_at === "string"
    ? {
        id: x.id,
        channel_id: x.channel_id,
        thread_id: typeof x.thread_id === "string" ? x.thread_id : null,
        also_in_channel: x.also_in_channel === true,
        content: x.content,
        send_at: x.send_at,
        created_at: typeof x.created_at === "string" ? x.created_at : "",
      }
    : null;

/** The scheduled messages the store holds, the next to be sent first. */
export function scheduledList(items: Record<string, Item>): Scheduled[] {
  return Object.values(items)
    .map(asScheduled)
    .filter((x): x is Scheduled => x !== null)
    .sort((a, b) => Date.parse(a.send_at) - Date.parse(b.send_at) || a.id.localeCompare(b.id));
}

/** A time as the datetime-local field shows it, in the user's own time zone. */
export function localInput(iso: string): string {
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return "";
  return localMinute(d);
}

/** Why the edited message cannot be kept: the composer's rules for its text and time. */
export function editRefusal(content: string, at: Date | null, now: number): string | null {
  return scheduleRefusal(content, false) ?? sendTimeRefusal(at, now);
}

/**
 * Sends the new text and time; the list shows the server's record, or the change itself when
 * the server answers without one (its event follows).
 */
export async function saveScheduled(item: Scheduled, content: string, at: Date): Promise<void> {
  const body = { content, send_at: at.toISOString() };
  const answer = await patchScheduled(item.id, body);
  applyEvent({ t: "scheduled_upsert", d: answer ?? { ...item, ...body } });
}

/** Withdraws the message; it leaves the list once the server agreed. */
export async function deleteScheduled(id: Uuid): Promise<void> {
  await deleteScheduledItem(id);
  applyEvent({ t: "scheduled_remove", d: { id } });
}
