// The requests the session makes on behalf of every screen: a thread's replies, a channel's
// member list, a conversation's read mark, the hidden direct messages and blocked people read at
// each start, and the user's transfer consent record.
import * as v from "valibot";
import { CONSENT_PATH, path } from "../contract/api";
import type { Uuid } from "../model/types";
import { MessageRecord, ReadMark } from "./conversation";
import { request } from "./query";
import { fieldsOf, id, record } from "./shapes";

/** A thread: its messages, or an object holding them as "messages". */
export const ThreadAnswer = v.union([
  v.array(MessageRecord),
  fieldsOf({ messages: v.nullish(v.array(MessageRecord), []) }),
]);

/** A channel's members: their ids, or records naming each by "user_id". */
export const MembersAnswer = v.array(v.union([id, v.looseObject({ user_id: id })]));

export const fetchThread = (channelId: Uuid, rootId: Uuid) =>
  request(ThreadAnswer, "GET", path`/channels/${channelId}/messages/${rootId}/thread`);

export const fetchMembers = (channelId: Uuid) => request(MembersAnswer, "GET", path`/channels/${channelId}/members`);

/** Marks the conversation read up to the message; the answer is its read state. */
export const postReadMark = async (channelId: Uuid, messageId: Uuid) =>
  (await request(ReadMark, "POST", path`/channels/${channelId}/read`, {
    body: { message_id: messageId, force: false },
  })) ?? null;

/** The hidden direct messages: each channel's hidden-up-to message, as a map or as rows. */
export const HiddenAnswer = v.nullish(
  v.union([
    v.record(v.string(), v.string()),
    v.array(v.looseObject({ channel_id: v.string(), message_id: v.string() })),
  ]),
);

/** The people the user blocked, as ids: the list holds their ids, or records naming each by "user_id" or "id". */
export const BlockedAnswer = v.nullish(
  v.array(
    v.union([
      id,
      v.pipe(
        fieldsOf({ user_id: id }),
        v.transform((b) => b.user_id),
      ),
      v.pipe(
        fieldsOf({ id }),
        v.transform((b) => b.id),
      ),
    ]),
  ),
);

export const fetchHidden = () => request(HiddenAnswer, "GET", "/dms/hidden");
export const fetchBlocked = () => request(BlockedAnswer, "GET", "/users/@me/blocks");

// ---- transfer consent

/** The consent record, which the settings read field by field; no record at all is none yet. */
export const ConsentAnswer = v.nullish(record);

export const fetchConsent = () => request(ConsentAnswer, "GET", CONSENT_PATH);
export const putConsent = (body: object) => request(ConsentAnswer, "PUT", CONSENT_PATH, { body });
