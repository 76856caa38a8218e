// A channel's links to outside systems: repository news (its connections and subscriptions,
// and whether the administrators approved a repository server), and the addresses the channel's
// messages are pushed to. The screens read the records with their own readers; what enters here
// is refused when it is not of the records' shape.
import * as v from "valibot";
import { path } from "../contract/api";
import { commands } from "../contract/commands";
import type { Uuid, Webhook } from "../model/types";
import { answered, invalidate, NOTHING, patchRead, request, useRead } from "./query";
import { flag, id, record } from "./shapes";

const records = v.nullish(v.array(record), []);
const maybeText = v.nullish(v.string());

const KEYS = {
  integrations: (channelId: Uuid) => ["integrations", channelId],
  server: (channelId: Uuid, provider: string, baseUrl: string) => ["integrations", channelId, provider, baseUrl],
  outgoing: (channelId: Uuid) => ["outgoing-webhooks", channelId],
  incoming: (channelId: Uuid) => ["incoming-webhooks", channelId],
};

// ---- repository news

export const IntegrationsAnswer = v.nullish(
  v.looseObject({
    connections: records,
    subscriptions: records,
    svn_poll_seconds: v.nullish(v.number()),
    hook_base_url: maybeText,
  }),
);
export type IntegrationsAnswer = v.InferOutput<typeof IntegrationsAnswer>;

/** A subscription as the server now holds it. */
export const SubscriptionAnswer = v.nullish(record);
export const ApprovalAnswer = v.nullish(v.looseObject({ status: maybeText, reason: maybeText }));
export type ApprovalAnswer = v.InferOutput<typeof ApprovalAnswer>;

const base = (channelId: Uuid) => path`/channels/${channelId}/integrations`;
const subscriptionAt = (channelId: Uuid, subscriptionId: Uuid) =>
  path`/channels/${channelId}/integrations/subscriptions/${subscriptionId}`;

export const fetchIntegrations = (channelId: Uuid) => request(IntegrationsAnswer, "GET", base(channelId));

/** The channel's connections and subscriptions, as `read` makes them of the answer. */
export const useIntegrations = <T>(channelId: Uuid, read: (a: IntegrationsAnswer) => T) =>
  useRead(KEYS.integrations(channelId), () => fetchIntegrations(channelId).then(read));

/** Shows a change the server answered with, without reading the tab again. */
export const showIntegrations = <T>(channelId: Uuid, change: (shown: T) => T) =>
  patchRead(KEYS.integrations(channelId), change);

/** Reads the tab again after a change whose answer does not say what it now shows. */
export const integrationsChanged = (channelId: Uuid) => invalidate(KEYS.integrations(channelId));

export const subscribe = (channelId: Uuid, body: object) =>
  request(SubscriptionAnswer, "POST", path`/channels/${channelId}/integrations/subscriptions`, { body });
export const changeSubscription = (channelId: Uuid, subscriptionId: Uuid, body: object) =>
  request(SubscriptionAnswer, "PATCH", subscriptionAt(channelId, subscriptionId), { body });
/** Reads an SVN repository now instead of at the next poll. */
export const checkSubscription = (channelId: Uuid, subscriptionId: Uuid) =>
  request(SubscriptionAnswer, "POST", path`/channels/${channelId}/integrations/subscriptions/${subscriptionId}/check`);
export const endSubscription = (channelId: Uuid, subscriptionId: Uuid) =>
  request(NOTHING, "DELETE", subscriptionAt(channelId, subscriptionId));

export const connect = (channelId: Uuid, body: object) =>
  request(NOTHING, "POST", path`/channels/${channelId}/integrations/connections`, { body });
export const removeConnection = (channelId: Uuid, connectionId: Uuid) =>
  request(NOTHING, "DELETE", path`/channels/${channelId}/integrations/connections/${connectionId}`);

/** Whether a repository server may be connected: approved, waiting for the administrators, refused. */
export const checkServer = (channelId: Uuid, provider: string, baseUrl: string) =>
  request(ApprovalAnswer, "POST", path`/channels/${channelId}/integrations/server`, {
    body: { provider, base_url: baseUrl },
  });

/** Asks the administrators to approve a repository server; the answer is its state. */
export const askForServer = (channelId: Uuid, provider: string, baseUrl: string) =>
  request(ApprovalAnswer, "POST", path`/channels/${channelId}/integrations/server-requests`, {
    body: { provider, base_url: baseUrl },
  });

export const SERVER_WAIT_MS = 350;
export const SERVER_PENDING_POLL_MS = 10_000;

/**
 * The approval of the server being typed, read once the typing pauses and again every ten
 * seconds while the administrators have not decided.
 */
export function useServerApproval<T>(
  channelId: Uuid,
  provider: string,
  baseUrl: string,
  read: (a: ApprovalAnswer) => T,
  waiting: (t: T) => boolean,
) {
  const url = baseUrl.trim();
  return useRead(KEYS.server(channelId, provider, url), () => checkServer(channelId, provider, url).then(read), {
    enabled: url !== "",
    keepPrevious: false,
    delayMs: SERVER_WAIT_MS,
    pollMs: (shown) => (shown !== undefined && waiting(shown) ? SERVER_PENDING_POLL_MS : false),
  });
}

/** Shows the state the server answered a request for approval with. */
export const showServerApproval = (channelId: Uuid, provider: string, baseUrl: string, shown: unknown) =>
  patchRead<unknown>(KEYS.server(channelId, provider, baseUrl.trim()), () => shown);

// ---- addresses outside systems post to

export const WebhookAnswer = v.looseObject({
  id,
  channel_id: id,
  name: v.string(),
  avatar_url: maybeText,
  created_by: maybeText,
  created_at: v.string(),
  url: maybeText,
  pending_url: flag,
});
export const WebhooksAnswer = v.nullish(v.array(WebhookAnswer), []);

export const fetchWebhooks = (channelId: Uuid): Promise<Webhook[]> =>
  answered(WebhooksAnswer, commands.list_webhooks({ channelId }));

/**
 * The channel's incoming webhooks, as `read` makes them of the records. What is kept should
 * leave the addresses out: an address is shown once, from the answer that issued it.
 */
export const useWebhooks = <T>(channelId: Uuid, read: (list: Webhook[]) => T) =>
  useRead(KEYS.incoming(channelId), () => fetchWebhooks(channelId).then(read));

export const showWebhooks = <T>(channelId: Uuid, change: (shown: T) => T) =>
  patchRead(KEYS.incoming(channelId), change);

/** Reads the list again after a change whose answer does not say what it now holds. */
export const webhooksChanged = (channelId: Uuid) => invalidate(KEYS.incoming(channelId));

/** Creates a webhook; the answer carries its address when the server issues one at once. */
export const createWebhook = (channelId: Uuid, name: string): Promise<Webhook> =>
  answered(WebhookAnswer, commands.create_webhook({ channelId, name }));

export const deleteWebhook = (webhookId: Uuid) => answered(NOTHING, commands.delete_webhook({ webhookId }));

const IssuedAddress = v.nullish(v.looseObject({ url: maybeText }));

/** Issues the address of a webhook created without one; the answer carries it, shown once. */
export const activateWebhook = (channelId: Uuid, webhookId: Uuid) =>
  request(IssuedAddress, "POST", path`/channels/${channelId}/webhooks/${webhookId}/activate`);

// ---- the channel's messages pushed out

const outgoingAt = (channelId: Uuid) => path`/channels/${channelId}/outgoing-webhooks`;
const TestAnswer = v.nullish(v.looseObject({ result: maybeText }));

export const fetchOutgoing = (channelId: Uuid) => request(records, "GET", outgoingAt(channelId));

/** The channel's outgoing webhooks, as `read` makes them of the records. */
export const useOutgoing = <T>(channelId: Uuid, read: (list: Record<string, unknown>[]) => T) =>
  useRead(KEYS.outgoing(channelId), () => fetchOutgoing(channelId).then(read));

export const showOutgoing = <T>(channelId: Uuid, change: (shown: T) => T) =>
  patchRead(KEYS.outgoing(channelId), change);

/** Registers an address; the answer is the record with its signing secret. */
export const registerOutgoing = (channelId: Uuid, name: string, url: string) =>
  request(record, "POST", outgoingAt(channelId), { body: { name, url } });
export const testOutgoing = (channelId: Uuid, hookId: Uuid) =>
  request(TestAnswer, "POST", path`/channels/${channelId}/outgoing-webhooks/${hookId}/test`);
export const removeOutgoing = (channelId: Uuid, hookId: Uuid) =>
  request(NOTHING, "DELETE", path`/channels/${channelId}/outgoing-webhooks/${hookId}`);
