import { api, path } from "../contract/api";
import { invokeAndApply } from "../store/workspace";
import type { Channel, Uuid } from "../model/types";

// Creating a channel with people: a private channel takes them as members at creation; a
// public text channel is created empty and the people are invited afterwards in requests of
// at most 100, so that an invitation failure leaves the channel and can be repeated alone.

export const INVITE_BATCH = 100;

export function batches<T>(items: readonly T[], size = INVITE_BATCH): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

export interface NewChannel {
  name: string;
  topic?: string | null;
  kind: "text" | "voice";
  is_private: boolean;
  category_id?: Uuid | null;
  org_unit_id?: Uuid | null;
  auto_join?: boolean;
  [key: string]: unknown;
}

/** The creation request and the people left to invite after it. */
export function creationPlan(
  ch: NewChannel,
  people: readonly Uuid[],
): { req: Record<string, unknown>; invite: Uuid[] } {
  return {
    req: { ...ch, ...(ch.is_private && people.length > 0 ? { member_ids: [...people] } : {}) },
    invite: !ch.is_private && ch.kind === "text" ? [...people] : [],
  };
}

export function inviteAll(channelId: Uuid, userIds: readonly Uuid[]): Promise<void> {
  return batches(userIds).reduce<Promise<void>>(
    (prev, user_ids) =>
      prev.then(() => api("POST", path`/channels/${channelId}/members`, { body: { user_ids } }).then(() => undefined)),
    Promise.resolve(),
  );
}

export interface CreateResult {
  channel: Channel;
  inviteError?: unknown;
}

export async function createChannelWith(ch: NewChannel, people: readonly Uuid[]): Promise<CreateResult> {
  const plan = creationPlan(ch, people);
  const channel = await invokeAndApply("create_channel", { req: plan.req });
  try {
    await inviteAll(channel.id, plan.invite);
    return { channel };
  } catch (inviteError) {
    return { channel, inviteError };
  }
}
