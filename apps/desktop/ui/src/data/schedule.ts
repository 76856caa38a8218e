// Scheduling a message to be sent later: the composer's text, or a scheduled message edited.
import { path } from "../contract/api";
import type { Uuid } from "../model/types";
import { applyEvent } from "../store/workspace";
import { request } from "./query";
import { SCHEDULE } from "./texts";
import { ScheduledItem } from "./work";

/** Where the message goes: a channel, or a thread in it (also shown in the channel). */
export interface ScheduleRoom {
  channelId: Uuid;
  threadId?: Uuid | null;
  alsoInChannel?: boolean;
}

/** Why the draft cannot be scheduled, or null when it can. */
export function scheduleRefusal(draft: string, replying: boolean): string | null {
  if (draft.trim() === "") return SCHEDULE.empty;
  if (replying) return SCHEDULE.noReplies;
  if (draft.startsWith("/")) return SCHEDULE.noCommands;
  return null;
}

/** Why a message cannot be sent at this time (none read, or not in the future), or null. */
export function sendTimeRefusal(at: Date | null, now: number): string | null {
  return at && !Number.isNaN(at.getTime()) && at.getTime() > now ? null : SCHEDULE.past;
}

/** Asks the server to send the text at the given time; the scheduled message joins the list at once. */
export async function scheduleMessage(room: ScheduleRoom, content: string, at: Date): Promise<void> {
  const item = await request(ScheduledItem, "POST", path`/channels/${room.channelId}/scheduled`, {
    body: {
      content,
      thread_id: room.threadId ?? null,
      also_in_channel: !!room.threadId && room.alsoInChannel,
      send_at: at.toISOString(),
    },
  });
  if (item) applyEvent({ t: "scheduled_upsert", d: item });
}
