// How a channel is named where it is listed, which one is the direct message with a person, and
// the order of the channel categories.
import type { Channel, NamedItem, User, Uuid } from "./types";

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

/** Categories top to bottom; equal positions keep the server's order. */
export const categoryOrder = (cats: readonly NamedItem[]) => [...cats].sort((a, b) => a.position - b.position);

/**
 * The position changes that move a category one place up or down: the two neighbours swap
 * their positions, or, when the positions are equal, the moved one goes one step beyond.
 * Nothing at either end.
 */
export function categoryMove(cats: readonly NamedItem[], id: Uuid, dir: -1 | 1): { id: Uuid; position: number }[] {
  const order = categoryOrder(cats);
  const at = order.findIndex((c) => c.id === id);
  const moved = order[at];
  const other = order[at + dir];
  if (!moved || !other) return [];
  if (moved.position === other.position) return [{ id, position: other.position + dir }];
  return [
    { id, position: other.position },
    { id: other.id, position: moved.position },
  ];
}
