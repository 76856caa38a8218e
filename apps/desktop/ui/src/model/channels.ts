// How a channel is named where it is listed, and which one is the direct message with a person.
import type { Channel, User, Uuid } from "./types";

/** A direct message is titled by the people in it other than the user (the user alone: himself). */
export function channelTitle(ch: Channel, meId: Uuid | null, me: User | null): string {
  if (ch.kind !== "dm") return ch.name;
  const others = (ch.recipients ?? []).filter((u) => u.id !== meId);
  if (others.length === 0) return me?.display_name ?? ch.name;
  return others.map((u) => u.display_name).join(", ");
}

/** The direct message with the person alone, when there is one. */
export function dmWith(channels: Readonly<Record<string, Channel>>, userId: Uuid): Channel | undefined {
  return Object.values(channels).find(
    (c) => c.kind === "dm" && (c.recipients ?? []).length === 1 && c.recipients![0]!.id === userId,
  );
}
