// A channel's admission settings and its queues of people waiting to enter the room or to turn
// their microphone on, as moderators see them. Decisions and saved settings answer with the
// channel's moderation record, which is applied at once.
import { api, path } from "../contract/api";
import { moderates } from "../store/ranks";
import type { ServerEvent } from "../model/events";
import type { Uuid } from "../model/types";
import { applyEvent, type WorkspaceState } from "../store/workspace";

export const QUEUE_POLL_MS = 15_000;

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

export type QueueKind = "entry" | "mic";

export interface Queues {
  entry: Waiting[];
  mic: Waiting[];
}

const rec = (v: unknown) => (v && typeof v === "object" ? (v as Record<string, unknown>) : {});

/** The waiting requests of one queue; entries without an id are skipped. */
function readWaiting(v: unknown): Waiting[] {
  if (!Array.isArray(v)) return [];
  return v.flatMap((e) => {
    const r = rec(e);
    if (typeof r.id !== "string" || !r.id) return [];
    return [{ id: r.id, user_id: typeof r.user_id === "string" ? r.user_id : null }];
  });
}

/** The admission read: the settings (missing ones off) and both queues. */
export function readAdmission(answer: unknown): { settings: AdmissionSettings; queues: Queues } {
  const a = rec(answer);
  return {
    settings: {
      enabled: a.enabled === true,
      exempt: Array.isArray(a.exempt) ? a.exempt.filter((x): x is string => typeof x === "string") : [],
      mute_on_join: a.mute_on_join === true,
      mic_approval: a.mic_approval === true,
    },
    queues: { entry: readWaiting(a.waiting), mic: readWaiting(a.mic_waiting) },
  };
}

/** The channels whose queues this user is shown: moderated ones the server marks as waiting. */
export function waitingChannels(s: WorkspaceState): Uuid[] {
  return Object.values(s.channels)
    .filter((ch) => (s.channelMod[ch.id] as { voice_waiting?: unknown } | undefined)?.voice_waiting === true)
    .filter((ch) => moderates(s, ch))
    .map((ch) => ch.id);
}

function applyRecord(answer: unknown): void {
  const d = rec(answer);
  if (typeof d.channel_id === "string") applyEvent({ t: "channel_moderation", d } as unknown as ServerEvent);
}

export async function loadAdmission(channelId: Uuid) {
  return readAdmission(await api("GET", path`/channels/${channelId}/voice/admission`));
}

export async function saveAdmission(channelId: Uuid, settings: AdmissionSettings): Promise<void> {
  applyRecord(await api("PUT", path`/channels/${channelId}/voice/admission`, { body: settings }));
}

/** A moderator's decision on one waiting request. */
export async function decide(channelId: Uuid, kind: QueueKind, id: string, approve: boolean): Promise<void> {
  const p =
    kind === "entry"
      ? path`/channels/${channelId}/voice/admission/${id}`
      : path`/channels/${channelId}/voice/mic/${id}`;
  applyRecord(await api("PUT", p, { body: { approve } }));
}
