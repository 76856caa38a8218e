// The user's own person records: status, profile, presence and visibility, each answered with
// the member record as it now stands; placing a person in an organisation unit; and the personal
// tool connection's keys, of which a key itself is handed to the caller once and kept nowhere.
import * as v from "valibot";
import { path } from "../contract/api";
import type { Member, Uuid } from "../model/types";
import { NOTHING, request, useRead } from "./query";
import { flag, id } from "./shapes";

const maybe = v.nullish(v.string());

export const UserAnswer = v.looseObject({
  id,
  username: v.string(),
  display_name: v.string(),
  avatar_url: maybe,
  is_bot: flag,
});

export const ProfileAnswer = v.looseObject({
  job_grade: maybe,
  title: maybe,
  department: maybe,
  org_unit_id: maybe,
  phone: maybe,
  mobile: maybe,
  email: maybe,
  status: v.nullish(v.looseObject({ emoji: maybe, text: maybe, expires_at: maybe })),
  away: flag,
  dnd_until: maybe,
});

export const MemberAnswer = v.looseObject({
  user: UserAnswer,
  role_ids: v.nullish(v.array(id), []),
  online: flag,
  auto_away: flag,
  is_disabled: flag,
  profile: ProfileAnswer,
});

// Each change of one's own answers with the member record as it now stands; the visibility
// change may answer nothing.
export const putStatus = (status: object): Promise<Member> =>
  request(MemberAnswer, "PUT", "/users/@me/status", { body: status });
export const clearStatus = (): Promise<Member> => request(MemberAnswer, "DELETE", "/users/@me/status");
export const patchProfile = (changes: object): Promise<Member> =>
  request(MemberAnswer, "PATCH", "/users/@me/profile", { body: changes });
export const patchPresence = (fields: object): Promise<Member> =>
  request(MemberAnswer, "PATCH", "/users/@me/presence", { body: fields });
export const putVisibility = (invisible: boolean): Promise<Member | null> =>
  request(v.nullish(MemberAnswer, null), "PUT", "/users/@me/visibility", { body: { invisible } });

/** Places a person in a unit of the organisation, or in none with null. */
export const placeInUnit = (userId: Uuid, unitId: Uuid | null) =>
  request(NOTHING, "PUT", "/org/members", { body: [{ user_id: userId, org_unit_id: unitId }] });

// ---- the personal tool connection

export const KeyScope = v.looseObject({ integrations: flag, admin: flag });
export type KeyScope = v.InferOutput<typeof KeyScope>;

export const OtherKey = v.looseObject({
  ...KeyScope.entries,
  id,
  /** "desktop", "mobile" or "web". */
  client: v.string(),
  issued_at: maybe,
  signed_in_at: maybe,
  last_used_at: maybe,
});
export type OtherKey = v.InferOutput<typeof OtherKey>;

export const McpState = v.nullish(
  v.looseObject({
    /** The key of this sign-in, or null when it has none. */
    current: v.nullish(KeyScope, null),
    others: v.nullish(v.array(OtherKey), []),
  }),
  { current: null, others: [] },
);
export type McpState = v.InferOutput<typeof McpState>;

const IssuedKey = v.looseObject({ token: v.pipe(v.string(), v.minLength(1)) });

export const loadMcp = () => request(McpState, "GET", "/users/@me/mcp");

/** The keys of this sign-in and the user's others; `reload` reads them again after a change. */
export const useMcpKeys = () => useRead(["mcp-keys"], loadMcp);

/** Issues a key for this sign-in (replacing its old one); administration implies integrations. */
export async function issueKey(scope: KeyScope): Promise<string> {
  const { admin } = scope;
  const answer = await request(IssuedKey, "POST", "/users/@me/mcp", {
    query: { integrations: scope.integrations || admin, admin },
  });
  return answer.token;
}

export const revokeOwn = () => request(NOTHING, "DELETE", "/users/@me/mcp");
export const revokeOther = (keyId: string) => request(NOTHING, "DELETE", path`/users/@me/mcp/${keyId}`);
