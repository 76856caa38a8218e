// Adding people to a channel: in requests of at most 100, one after the other, so that a
// failure leaves the requests before it done and can be repeated alone.
import { api, path } from "../contract/api";
import type { Uuid } from "../model/types";

export const INVITE_BATCH = 100;

/** The items in runs of at most `size`. */
export function batches<T>(items: readonly T[], size = INVITE_BATCH): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

export function inviteAll(channelId: Uuid, userIds: readonly Uuid[]): Promise<void> {
  return batches(userIds).reduce<Promise<void>>(
    (prev, user_ids) =>
      prev.then(() => api("POST", path`/channels/${channelId}/members`, { body: { user_ids } }).then(() => undefined)),
    Promise.resolve(),
  );
}
