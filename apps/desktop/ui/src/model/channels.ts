// How a channel is named where it is listed.
import type { Channel, User, Uuid } from "./types";

/** A direct message is titled by the people in it other than the user (the user alone: himself). */
export function channelTitle(ch: Channel, meId: Uuid | null, me: User | null): string {
  if (ch.kind !== "dm") return ch.name;
  const others = (ch.recipients ?? []).filter((u) => u.id !== meId);
  if (others.length === 0) return me?.display_name ?? ch.name;
  return others.map((u) => u.display_name).join(", ");
}
