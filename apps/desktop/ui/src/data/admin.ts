// The administration screens' server resources: the members' employment records, the relay
// settings, repository server requests, chat reports, apps with their commands, the
// organisation chart and user groups. Every change marks the reads it touches stale, so what is
// shown reads again; the chart and the groups live in the workspace and follow its events.
import * as v from "valibot";
import { path } from "../contract/api";
import { flag as permissionFlag, PERMISSIONS } from "../model/permissions";
import { applyEvent } from "../store/workspace";
import { invalidate, NOTHING, request, useRead } from "./query";
import { count, flag, id, knownOf, text } from "./shapes";

const ROOT = ["admin"] as const;
const KEYS = {
  employment: [...ROOT, "employment"],
  relay: [...ROOT, "relay"],
  scm: [...ROOT, "scm"],
  reports: [...ROOT, "reports"],
  reportPage: (closed: boolean, before: string | null) => [...ROOT, "reports", closed, before],
  apps: [...ROOT, "apps"],
  bot: (botId: string) => [...ROOT, "bot", botId],
};

const maybe = v.nullish(v.string());
/** A date the server may send empty: no date. */
const day = v.pipe(
  maybe,
  v.transform((d) => d || null),
);
const ids = v.nullish(v.array(v.string()), []);

// ---- employment

// only the fields the record is sent back with: a change carries the record it was made on
export const EmploymentRecord = v.object({
  id,
  hire_date: day,
  resignation_date: day,
  is_disabled: flag,
});
export type Employment = v.InferOutput<typeof EmploymentRecord>;

export const fetchEmployment = () => request(knownOf(EmploymentRecord), "GET", "/admin/employment");
export const useEmployment = () => useRead(KEYS.employment, fetchEmployment);

/** Reads the records again: a member just hired has one the list has not read yet. */
export const reloadEmployment = () => invalidate(KEYS.employment);

/** One member's employment change, from the record it was made on. */
export const changeEmployment = async (userId: string, body: object) => {
  await request(NOTHING, "PUT", path`/admin/employment/${userId}`, { body });
  await invalidate(KEYS.employment);
};

/** Several members' changed fields at once, each with the value it replaces. */
export const changeEmploymentInBulk = async (body: readonly object[]) => {
  await request(NOTHING, "PUT", "/admin/employment", { body });
  await invalidate(KEYS.employment);
};

// ---- the relay of file transfers through the server

export const Relay = v.looseObject({
  mode: v.nullish(v.string(), "auto"),
  max_file_mb: count,
  max_concurrent: v.nullish(v.number(), 1),
  max_rate_mbps: count,
  usage: v.nullish(v.looseObject({ active: count, transfers: count, bytes: count }), {
    active: 0,
    transfers: 0,
    bytes: 0,
  }),
});
export type Relay = v.InferOutput<typeof Relay>;
export type RelayLimits = Pick<Relay, "mode" | "max_file_mb" | "max_concurrent" | "max_rate_mbps">;

/** How often the shown relay settings are read again, for the transfers under way. */
const RELAY_POLL_MS = 5000;

export const fetchRelay = () => request(Relay, "GET", "/admin/settings/p2p-relay");
export const useRelay = () => useRead(KEYS.relay, fetchRelay, { pollMs: RELAY_POLL_MS });

/** Saves the settings; the answer is the server's settings as they now stand. */
export const saveRelay = async (body: RelayLimits) => {
  const saved = await request(Relay, "PUT", "/admin/settings/p2p-relay", { body });
  await invalidate(KEYS.relay);
  return saved;
};

// ---- repository server requests

export const ScmRequest = v.looseObject({
  id,
  provider: text,
  origin: text,
  status: text,
  channel_name: maybe,
  requester_name: maybe,
  requested_at: maybe,
  reviewer_name: maybe,
  reviewed_at: maybe,
  reason: maybe,
  private_ip: maybe,
});
export type ScmRequest = v.InferOutput<typeof ScmRequest>;
export type ScmDecision =
  { action: "approve"; private_ip: string | null } | { action: "reject" | "revoke"; reason: string | null };

/** How often the shown requests are read again, for new ones. */
const SCM_POLL_MS = 30_000;

export const fetchScmRequests = () => request(knownOf(ScmRequest), "GET", "/admin/scm-requests");
export const useScmRequests = () => useRead(KEYS.scm, fetchScmRequests, { pollMs: SCM_POLL_MS });

export const decideScmRequest = async (requestId: string, body: ScmDecision) => {
  await request(NOTHING, "PATCH", path`/admin/scm-requests/${requestId}`, { body });
  await invalidate(KEYS.scm);
};

// ---- chat reports

export const Report = v.looseObject({ id, reason: text, details: text, decision: maybe });
export type Report = v.InferOutput<typeof Report>;
export const ReportPage = v.looseObject({ items: v.nullish(knownOf(Report), []) });

/** A page of the open or the closed reports: the newest, or those older than `before`. */
export const fetchReports = (closed: boolean, before: string | null) =>
  request(ReportPage, "GET", "/admin/message-reports", { query: { closed, before } }).then((p) => p.items);
export const useReports = (closed: boolean, before: string | null) =>
  useRead(KEYS.reportPage(closed, before), () => fetchReports(closed, before), { keepPrevious: false });

export const decideReport = async (reportId: string, decision: "resolved" | "dismissed") => {
  await request(NOTHING, "PATCH", path`/admin/message-reports/${reportId}`, { body: { decision } });
  await invalidate(KEYS.reports);
};

// ---- apps

/**
 * A permission set as a server writes it: its bits as a number (or a decimal text), or the
 * permissions' names; a name this version does not know gives nothing.
 */
const Permissions = v.pipe(
  v.nullish(v.union([v.number(), v.pipe(v.string(), v.regex(/^\d{1,20}$/)), v.array(v.string())]), 0),
  v.transform((p): bigint => {
    if (Array.isArray(p))
      return p.reduce((set, name) => (PERMISSIONS.some((x) => x.name === name) ? set | permissionFlag(name) : set), 0n);
    const n = BigInt(p);
    return n >= 0n ? n : 0n;
  }),
);

/** The gateway intents as bits; a list of them (which no bit is known for) as none. */
const Intents = v.pipe(
  v.nullish(v.union([v.number(), v.array(v.unknown())]), 0),
  v.transform((i) => (typeof i === "number" ? i : 0)),
);

export const App = v.looseObject({
  id,
  bot_id: maybe,
  name: text,
  username: text,
  description: text,
  owner_name: maybe,
  install_state: text,
  pending_request: flag,
  requested_permissions: Permissions,
  granted_permissions: Permissions,
  intents: Intents,
  review_note: maybe,
  requester_name: maybe,
  private_channels: ids,
});
export type App = v.InferOutput<typeof App>;

const Token = v.looseObject({ token: text });

export const fetchApps = () => request(knownOf(App), "GET", "/apps");
export const useApps = () => useRead(KEYS.apps, fetchApps);

const changed = async <T>(done: Promise<T>) => {
  const answer = await done;
  await invalidate(KEYS.apps);
  return answer;
};

/** A new app; its bot token (shown once) is the answer. */
export const createApp = (body: { name: string; username: string; description: string | null }) =>
  changed(request(Token, "POST", "/apps", { body })).then((a) => a.token || null);

export const changeApp = (appId: string, body: object) =>
  changed(request(NOTHING, "PATCH", path`/apps/${appId}`, { body }));
export const deleteApp = (appId: string) => changed(request(NOTHING, "DELETE", path`/apps/${appId}`));
export const requestInstall = (appId: string) =>
  changed(request(NOTHING, "POST", path`/apps/${appId}/install-request`));
export const uninstallApp = (appId: string) => changed(request(NOTHING, "DELETE", path`/apps/${appId}/install`));
export const reviewApp = (appId: string, body: { approve: boolean; permissions: number; note: string | null }) =>
  changed(request(NOTHING, "POST", path`/apps/${appId}/review`, { body }));
export const addAppChannel = (appId: string, channelId: string) =>
  changed(request(NOTHING, "POST", path`/apps/${appId}/channels`, { body: { channel_id: channelId } }));
export const removeAppChannel = (appId: string, channelId: string) =>
  changed(request(NOTHING, "DELETE", path`/apps/${appId}/channels/${channelId}`));

/** A new bot token for the app; the old one stops working. */
export const renewAppToken = (appId: string) =>
  request(Token, "POST", path`/apps/${appId}/token`).then((a) => a.token || null);

// ---- an app's interactions and slash commands

const Choice = v.looseObject({
  name: text,
  value: v.pipe(
    v.nullish(v.union([v.string(), v.number()]), ""),
    v.transform((x) => String(x)),
  ),
});

export interface CommandOption {
  type: string;
  name: string;
  description: string;
  required: boolean;
  choices: { name: string; value: string }[];
  options: CommandOption[];
}

export const CommandOption: v.GenericSchema<unknown, CommandOption> = v.looseObject({
  type: text,
  name: text,
  description: text,
  required: flag,
  choices: v.nullish(v.array(Choice), []),
  options: v.nullish(v.array(v.lazy(() => CommandOption)), []),
});

export const Command = v.looseObject({
  name: text,
  description: text,
  usage_hint: text,
  options: v.nullish(v.array(CommandOption), []),
  channel_ids: ids,
});
export type Command = v.InferOutput<typeof Command>;

export const BotApp = v.nullish(
  v.looseObject({ interaction_url: text, has_secret: flag, commands: v.nullish(v.array(Command), []) }),
  { interaction_url: "", has_secret: false, commands: [] },
);
export type BotApp = v.InferOutput<typeof BotApp>;

export const fetchBotApp = (botId: string) => request(BotApp, "GET", path`/bots/${botId}/app`);
export const useBotApp = (botId: string) => useRead(KEYS.bot(botId), () => fetchBotApp(botId));

export const saveBotApp = async (botId: string, body: { interaction_url: string | null; commands: object[] }) => {
  await request(NOTHING, "PUT", path`/bots/${botId}/app`, { body });
  await invalidate(KEYS.bot(botId));
};

/** A new signing secret for the app's interactions (shown once); the old one stops working. */
export const renewBotSecret = async (botId: string) => {
  const answer = await request(v.looseObject({ secret: text }), "POST", path`/bots/${botId}/app/secret`);
  await invalidate(KEYS.bot(botId));
  return answer.secret || null;
};

// ---- the organisation chart: its changes come back as workspace events

export type UnitPlace = { parent_id: string | null; position: number };

export const createUnit = (name: string, parentId: string | null) =>
  request(NOTHING, "POST", "/org/units", { body: { name, parent_id: parentId } });
export const changeUnit = (unitId: string, body: Partial<UnitPlace & { name: string; leader_id: string | null }>) =>
  request(NOTHING, "PATCH", path`/org/units/${unitId}`, { body });
export const deleteUnit = (unitId: string) => request(NOTHING, "DELETE", path`/org/units/${unitId}`);
/** Places members in a unit, or in none. */
export const placeMembers = (userIds: readonly string[], unitId: string | null) =>
  request(NOTHING, "PUT", "/org/members", { body: userIds.map((u) => ({ user_id: u, org_unit_id: unitId })) });

// ---- user groups: the answer is applied as the group's record

export const Group = v.looseObject({
  id,
  handle: text,
  name: text,
  description: maybe,
  member_ids: ids,
});

export type GroupBody = { handle: string; name: string; description: string | null; member_ids: string[] };

/** Saves a new group (no id) or an existing one, and holds the server's record of it. */
export async function saveGroup(groupId: string | null, body: GroupBody): Promise<void> {
  const answer = groupId
    ? await request(v.nullish(Group), "PATCH", path`/groups/${groupId}`, { body })
    : await request(v.nullish(Group), "POST", "/groups", { body });
  if (answer) applyEvent({ t: "group_upsert", d: answer });
}

export async function deleteGroup(groupId: string): Promise<void> {
  await request(NOTHING, "DELETE", path`/groups/${groupId}`);
  applyEvent({ t: "group_remove", d: { group_id: groupId } });
}
