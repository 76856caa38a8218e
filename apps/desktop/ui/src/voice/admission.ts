// Which channels' queues of people waiting to enter the room or to turn their microphone on
// this user is shown, and how a queue's answer reads.
import * as v from "valibot";
import { AdmissionAnswer } from "../data/voice";
import { moderates } from "../store/ranks";
import type { Uuid } from "../model/types";
import type { WorkspaceState } from "../store/workspace";

export const QUEUE_POLL_MS = 15_000;

export type { AdmissionSettings, QueueKind, Queues, Waiting } from "../data/voice";

/** The admission read: the settings (missing ones off) and both queues. */
export const readAdmission = (answer: unknown) => v.parse(AdmissionAnswer, answer);

const Waiting = v.looseObject({ voice_waiting: v.literal(true) });

/** The channels whose queues this user is shown: moderated ones the server marks as waiting. */
export function waitingChannels(s: WorkspaceState): Uuid[] {
  return Object.values(s.channels)
    .filter((ch) => v.is(Waiting, s.channelMod[ch.id]))
    .filter((ch) => moderates(s, ch))
    .map((ch) => ch.id);
}
