// The small feature stores the workspace consults while it applies events.
import { createStore } from "../store";
import type { Uuid } from "../../model/types";
import type { ById } from "./state";

/** Hidden direct messages: channel id → message id up to which it is hidden (forward only). */
export const hiddenStore = createStore<{ upTo: ById<Uuid> }>({ upTo: {} });
/** Blocked users. */
export const blockedStore = createStore<{ users: ById<true> }>({ users: {} });

export function hideUpTo(channelId: Uuid, messageId: Uuid): void {
  const cur = hiddenStore.get().upTo[channelId];
  if (cur && cur >= messageId) return;
  hiddenStore.set((s) => ({ upTo: { ...s.upTo, [channelId]: messageId } }));
}

export function resetFeatureStores(): void {
  hiddenStore.replace({ upTo: {} });
  blockedStore.replace({ users: {} });
}

/** Handlers of the event kinds that belong to feature stores (voice notes, tasks, ...). */
export const featureSinks = new Map<string, (d: unknown) => void>();
