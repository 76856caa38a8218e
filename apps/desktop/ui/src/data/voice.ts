// The voice rooms' requests: the grant a join obtains, the admission and microphone requests
// and the moderators' answers to them, a channel's admission settings, blocks, removing and
// moving participants, and one-to-one calls. Each answer is read against its schema where it
// enters; the changes that answer with the channel's moderation record apply it at once.
//
// A request still waiting for someone's decision (an admission, a microphone request, a
// ringing call) is watched through the cache: its record is read again on a fixed period until
// whoever watches it stops.
import { QueryObserver, type QueryKey } from "@tanstack/react-query";
import * as v from "valibot";
import { path } from "../contract/api";
import type { Uuid } from "../model/types";
import { applyEvent } from "../store/workspace";
import { invalidate, NOTHING, queryClient, request, useRead, type ReadOptions } from "./query";
import { id } from "./shapes";

/** What the voice store's requests go through: the checked request, which its tests replace. */
export interface VoiceRequests {
  request: typeof request;
}

// ---- joining

/** What a join obtains: the room's address and token, and whether the room mutes newcomers. */
export interface Grant {
  url: string;
  token: string;
  muteOnJoin: boolean;
}

export const GrantAnswer = v.pipe(
  v.looseObject({ url: v.string(), token: v.string(), mute_on_join: v.optional(v.unknown()) }),
  v.transform((a): Grant => ({ url: a.url, token: a.token, muteOnJoin: a.mute_on_join === true })),
);

/** The room of a call or of an approved admission request, named in the join's query. */
export const joinRoom = (env: VoiceRequests, channelId: Uuid, query: { call_id: Uuid } | { request_id: string }) =>
  env.request(GrantAnswer, "POST", path`/channels/${channelId}/voice/join`, { query });

// ---- requests waiting for a decision

/** An admission or microphone request as its asker reads it; without an id none is needed. */
export const RequestAnswer = v.nullish(v.looseObject({ id: v.optional(id), status: v.optional(v.string()) }), {});

export const askAdmission = (env: VoiceRequests, channelId: Uuid) =>
  env.request(RequestAnswer, "POST", path`/channels/${channelId}/voice/admission`);
export const askMicrophone = (env: VoiceRequests, channelId: Uuid) =>
  env.request(RequestAnswer, "POST", path`/channels/${channelId}/voice/mic`);

/** The waiting requests: to enter a channel's room, or to turn the microphone on in it. */
export type QueueKind = "entry" | "mic";

/** Where a waiting request of the kind is read, decided and withdrawn. */
export const waitingPath = (kind: QueueKind, channelId: Uuid, requestId: string) =>
  kind === "entry"
    ? path`/channels/${channelId}/voice/admission/${requestId}`
    : path`/channels/${channelId}/voice/mic/${requestId}`;

export const requestState = (env: VoiceRequests, kind: QueueKind, channelId: Uuid, requestId: string) =>
  env.request(RequestAnswer, "GET", waitingPath(kind, channelId, requestId));
export const withdrawRequest = (env: VoiceRequests, kind: QueueKind, channelId: Uuid, requestId: string) =>
  env.request(NOTHING, "DELETE", waitingPath(kind, channelId, requestId));

/**
 * Watches a record through the cache: `first` is what is known now, and `read` reads it again
 * every `ms` milliseconds; `seen` gets each answer read, `failed` a read that failed. Stopping
 * ends the reads and drops the record from the cache.
 */
export function watchRecord<T>(
  key: QueryKey,
  read: () => Promise<T>,
  opts: { first: T; ms: number; seen: (answer: T) => void; failed?: (e: unknown) => void },
): () => void {
  const observer = new QueryObserver<T>(queryClient, {
    queryKey: key,
    queryFn: read,
    initialData: opts.first,
    initialDataUpdatedAt: Date.now(),
    staleTime: Infinity,
    refetchInterval: opts.ms,
    refetchIntervalInBackground: true,
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
  });
  let shownAt = observer.getCurrentResult().dataUpdatedAt;
  let failedAt = 0;
  const stop = observer.subscribe((result) => {
    if (result.isError && result.errorUpdatedAt !== failedAt) {
      failedAt = result.errorUpdatedAt;
      opts.failed?.(result.error);
    } else if (result.isSuccess && result.dataUpdatedAt !== shownAt) {
      shownAt = result.dataUpdatedAt;
      opts.seen(result.data);
    }
  });
  return () => {
    stop();
    queryClient.removeQueries({ queryKey: key, exact: true });
  };
}

// ---- the moderators' side

/** The channel's moderation record some changes answer with; it is applied at once. */
const ModerationAnswer = v.nullish(v.looseObject({ channel_id: id }));

async function moderationChange(send: () => Promise<v.InferOutput<typeof ModerationAnswer>>): Promise<void> {
  const d = await send();
  if (d) applyEvent({ t: "channel_moderation", d });
}

export interface AdmissionSettings {
  enabled: boolean;
  exempt: Uuid[];
  mute_on_join: boolean;
  mic_approval: boolean;
}

export interface Waiting {
  id: string;
  user_id: Uuid | null;
}

export interface Queues {
  entry: Waiting[];
  mic: Waiting[];
}

const WaitingEntry = v.looseObject({ id, user_id: v.optional(v.unknown()) });
const entries = v.optional(v.array(v.unknown()), []);

/** The waiting requests of one queue; entries without an id are skipped. */
const waiting = (list: unknown[]): Waiting[] =>
  list.flatMap((e) =>
    v.is(WaitingEntry, e) ? [{ id: e.id, user_id: typeof e.user_id === "string" ? e.user_id : null }] : [],
  );

/** The admission read: the settings (missing or unreadable flags off) and both queues. */
export const AdmissionAnswer = v.pipe(
  v.nullish(
    v.looseObject({
      enabled: v.optional(v.unknown()),
      exempt: entries,
      mute_on_join: v.optional(v.unknown()),
      mic_approval: v.optional(v.unknown()),
      waiting: entries,
      mic_waiting: entries,
    }),
    {},
  ),
  v.transform((a) => ({
    settings: {
      enabled: a.enabled === true,
      exempt: a.exempt.filter((x): x is string => typeof x === "string"),
      mute_on_join: a.mute_on_join === true,
      mic_approval: a.mic_approval === true,
    } satisfies AdmissionSettings,
    queues: { entry: waiting(a.waiting), mic: waiting(a.mic_waiting) } satisfies Queues,
  })),
);

export type Admission = v.InferOutput<typeof AdmissionAnswer>;

const admissionKey = (channelId: Uuid) => ["voice", "admission", channelId] as const;

export const loadAdmission = (channelId: Uuid) =>
  request(AdmissionAnswer, "GET", path`/channels/${channelId}/voice/admission`);

/** A channel's admission settings and queues, read again every `pollMs` while it is shown. */
export const useAdmission = (channelId: Uuid, pollMs: ReadOptions<Admission>["pollMs"] = false) =>
  useRead(admissionKey(channelId), () => loadAdmission(channelId), { pollMs, keepPrevious: false });

export async function saveAdmission(channelId: Uuid, settings: AdmissionSettings): Promise<void> {
  await moderationChange(() =>
    request(ModerationAnswer, "PUT", path`/channels/${channelId}/voice/admission`, { body: settings }),
  );
  await invalidate(admissionKey(channelId));
}

/** A moderator's decision on one waiting request; the queues are read again after it. */
export async function decide(channelId: Uuid, kind: QueueKind, requestId: string, approve: boolean): Promise<void> {
  try {
    await moderationChange(() =>
      request(ModerationAnswer, "PUT", waitingPath(kind, channelId, requestId), { body: { approve } }),
    );
  } finally {
    await invalidate(admissionKey(channelId));
  }
}

export const readModeration = (channelId: Uuid) =>
  moderationChange(() => request(ModerationAnswer, "GET", path`/channels/${channelId}/moderation`));

export const putBlock = (channelId: Uuid, userId: Uuid, body: { mic: boolean; camera: boolean }) =>
  moderationChange(() =>
    request(ModerationAnswer, "PUT", path`/channels/${channelId}/voice/blocks/${userId}`, { body }),
  );

export const putModerator = (channelId: Uuid, userId: Uuid, on: boolean) =>
  moderationChange(() =>
    request(ModerationAnswer, on ? "PUT" : "DELETE", path`/channels/${channelId}/moderators/${userId}`),
  );

export const removeParticipant = (channelId: Uuid, userId: Uuid) =>
  request(NOTHING, "DELETE", path`/channels/${channelId}/voice/participants/${userId}`);

export const moveParticipant = (from: Uuid, userId: Uuid, to: Uuid) =>
  request(NOTHING, "POST", path`/channels/${from}/voice/move`, { body: { user_id: userId, channel_id: to } });

// ---- one-to-one calls

export interface Invite {
  id: Uuid;
  channel_id: Uuid;
  caller_id: Uuid | null;
  callee_id: Uuid | null;
  status: string;
}

const person = v.nullish(v.string(), null);
const CallFields = v.pipe(
  v.looseObject({ id, channel_id: id, caller_id: person, callee_id: person, status: v.optional(v.string(), "") }),
  v.transform((c): Invite => ({
    id: c.id,
    channel_id: c.channel_id,
    caller_id: c.caller_id,
    callee_id: c.callee_id,
    status: c.status,
  })),
);

/** A call record, as it stands or wrapped in "d" as the gateway sends it. */
export const CallRecord = v.union([
  CallFields,
  v.pipe(
    v.looseObject({ d: CallFields }),
    v.transform((w) => w.d),
  ),
]);
const CallAnswer = v.nullish(CallRecord, null);

const callPath = (inv: Invite) => path`/channels/${inv.channel_id}/voice/calls/${inv.id}`;

export const placeCall = (env: VoiceRequests, channelId: Uuid) =>
  env.request(CallAnswer, "POST", path`/channels/${channelId}/voice/calls`);
export const callState = (env: VoiceRequests, inv: Invite) => env.request(CallAnswer, "GET", callPath(inv));
export const acceptCallRequest = (env: VoiceRequests, inv: Invite) => env.request(CallAnswer, "PUT", callPath(inv));
/** Ends a call (declining it when it rang here). */
export const endCall = (env: VoiceRequests, inv: Pick<Invite, "id" | "channel_id">, decline = false) =>
  env.request(NOTHING, "DELETE", path`/channels/${inv.channel_id}/voice/calls/${inv.id}`, {
    body: null,
    query: decline ? { decline: true } : undefined,
  });
export const incomingCalls = (env: VoiceRequests) =>
  env.request(v.nullish(v.array(CallRecord), []), "GET", "/users/@me/voice/calls/incoming");
