// Picking several messages of a direct message at once, to hide them together.
import { createStore } from "../store/store";
import type { Uuid } from "../model/types";

export const selection = createStore<{ channelId: Uuid | null; ids: ReadonlySet<Uuid> }>({
  channelId: null,
  ids: new Set(),
});

/** Starts picking in a conversation with one message chosen. */
export function startSelection(channelId: Uuid, messageId: Uuid): void {
  selection.replace({ channelId, ids: new Set([messageId]) });
}

export function toggleSelected(messageId: Uuid): void {
  const ids = new Set(selection.get().ids);
  if (ids.has(messageId)) ids.delete(messageId);
  else ids.add(messageId);
  selection.set({ ids });
}

export function clearSelection(): void {
  selection.replace({ channelId: null, ids: new Set() });
}
