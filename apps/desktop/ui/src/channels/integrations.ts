// Repository news for a channel: reading the server's integration record, the wording of a
// server's approval state, and the body of a new connection. Tokens and passwords only pass
// through the connect form; nothing here keeps them.
import { INTEGRATIONS as T } from "./texts";

export type Provider = "gitlab" | "github" | "svn";
export const PROVIDERS: [Provider, string][] = [
  ["gitlab", "GitLab"],
  ["github", "GitHub"],
  ["svn", "SVN"],
];
export const providerName = (p: string) => PROVIDERS.find(([k]) => k === p)?.[1] ?? p;

export interface Connection {
  id: string;
  provider: string;
  base_url: string;
  account: string;
  created_at: string;
}
/** What a subscription watches: the project (or SVN path), its events and a branch or path filter. */
export interface Watch {
  path: string;
  events: string[];
  filter: string;
}
export interface Subscription extends Watch {
  id: string;
  connection_id: string;
  /** The last failure reading the project or repository, until a later read succeeds. */
  last_error: string | null;
  /** SVN: the newest revision read, and when the repository was last read. */
  last_revision: number | null;
  last_checked_at: string | null;
  /** GitLab and GitHub: when the last news arrived. */
  last_event_at: string | null;
}
export interface Integrations {
  connections: Connection[];
  subscriptions: Subscription[];
  pollMinutes: number;
  hookBase: string | null;
}

const s = (v: unknown) => (typeof v === "string" ? v : "");
const orNull = (v: unknown) => (typeof v === "string" && v !== "" ? v : null);
const list = (v: unknown) =>
  Array.isArray(v) ? v.filter((x): x is Record<string, unknown> => !!x && typeof x === "object") : [];

/** A subscription record of the server, or null without an id. */
export function readSubscription(raw: unknown): Subscription | null {
  if (!raw || typeof raw !== "object") return null;
  const x = raw as Record<string, unknown>;
  if (!s(x.id)) return null;
  const rev = x.last_revision;
  return {
    id: s(x.id),
    connection_id: s(x.connection_id),
    path: s(x.path),
    events: Array.isArray(x.events) ? x.events.filter((e): e is string => typeof e === "string") : [],
    filter: s(x.filter),
    last_error: orNull(x.last_error),
    last_revision: typeof rev === "number" && Number.isSafeInteger(rev) && rev >= 0 ? rev : null,
    last_checked_at: orNull(x.last_checked_at),
    last_event_at: orNull(x.last_event_at),
  };
}

export function readIntegrations(raw: unknown): Integrations {
  const r = raw && typeof raw === "object" ? (raw as Record<string, unknown>) : {};
  const secs = typeof r.svn_poll_seconds === "number" && Number.isFinite(r.svn_poll_seconds) ? r.svn_poll_seconds : 60;
  return {
    connections: list(r.connections)
      .filter((c) => s(c.id))
      .map((c) => ({
        id: s(c.id),
        provider: s(c.provider),
        base_url: s(c.base_url),
        account: s(c.account) || s(c.username),
        created_at: s(c.created_at),
      })),
    subscriptions: list(r.subscriptions).flatMap((x) => readSubscription(x) ?? []),
    pollMinutes: Math.max(1, Math.floor(secs / 60)),
    hookBase: s(r.hook_base_url) || null,
  };
}

/** Whether the server's hook address points at this machine, so no outside service can reach it. */
export function isLocalAddress(url: string): boolean {
  let u: URL;
  try {
    u = new URL(url);
  } catch {
    return false;
  }
  if (u.protocol !== "http:" && u.protocol !== "https:") return false;
  const h = u.hostname;
  return h === "localhost" || h === "[::1]" || h === "0.0.0.0" || /^127\.\d+\.\d+\.\d+$/.test(h);
}

export type Approval = "approved" | "pending" | "rejected" | "revoked" | "none";
export const readApproval = (raw: unknown): { state: Approval; reason: string } => {
  const r = raw && typeof raw === "object" ? (raw as Record<string, unknown>) : {};
  const st = s(r.status);
  const state: Approval = (["approved", "pending", "rejected", "revoked"] as string[]).includes(st)
    ? (st as Approval)
    : "none";
  return { state, reason: s(r.reason) };
};

export interface Credentials {
  token: string;
  username: string;
  password: string;
  revision_url: string;
}

/** The connect request: the fields of the other kind of provider are sent as null. */
export function connectBody(provider: Provider, baseUrl: string, c: Credentials): Record<string, unknown> {
  const svn = provider === "svn";
  const opt = (v: string) => (v.trim() ? v.trim() : null);
  return {
    provider,
    base_url: baseUrl.trim(),
    token: svn ? null : c.token,
    username: svn ? opt(c.username) : null,
    password: svn ? (c.password === "" ? null : c.password) : null,
    revision_url: svn ? opt(c.revision_url) : null,
  };
}

export const eventName = (provider: string, e: string) =>
  (provider === "github" ? T.githubEvents[e] : undefined) ?? T.events[e] ?? e;

/** The events a provider's subscription can carry, in the order they are listed and sent. */
export const eventsOf = (provider: string): string[] =>
  provider === "svn" ? ["commit"] : ["push", "merge_request", "pipeline", "tag", "issue", "comment"];

/** A new subscription's events: every one but comments. */
export const defaultEvents = (provider: string) => eventsOf(provider).filter((e) => e !== "comment");

/** One subscription's line: its path, its events and its filter. */
export function subscriptionLine(provider: string, sub: Watch): string {
  const svn = provider === "svn";
  const where = svn && !sub.path ? T.svnWhole : sub.path;
  const names = sub.events.map((e) => eventName(provider, e));
  const filter = sub.filter ? ` · ${svn ? T.pathWord : T.branchWord} ${sub.filter}` : "";
  return `${where} · ${names.join(", ")}${filter}`;
}

const shortTime = (iso: string) => iso.replace("T", " ").slice(0, 16);

/** How far a subscription got: its last error, else what was last read or received. */
export function subscriptionState(provider: string, sub: Subscription): string {
  if (sub.last_error) return sub.last_error;
  if (provider === "svn")
    return sub.last_revision !== null
      ? T.checkedUpTo(sub.last_revision) + (sub.last_checked_at ? ` · ${shortTime(sub.last_checked_at)}` : "")
      : T.notChecked;
  return sub.last_event_at ? T.lastNews(shortTime(sub.last_event_at)) : T.noNews;
}

/** The watch as the form sends it: trimmed, events in their listed order, no filter as null. */
export function watchBody(provider: string, w: Watch): { path: string; events: string[]; filter: string | null } {
  return {
    path: w.path.trim(),
    events: eventsOf(provider).filter((e) => w.events.includes(e)),
    filter: w.filter.trim() || null,
  };
}

/** Whether the form lacks something: a GitLab or GitHub project, or any event. */
export function watchIncomplete(provider: string, w: Watch): boolean {
  const body = watchBody(provider, w);
  return body.events.length === 0 || (provider !== "svn" && body.path === "");
}

/** A change of a subscription: only the fields that differ from what it watches now. */
export function watchChange(provider: string, before: Watch, after: Watch): Partial<ReturnType<typeof watchBody>> {
  const a = watchBody(provider, before);
  const b = watchBody(provider, after);
  const out: Partial<ReturnType<typeof watchBody>> = {};
  if (a.path !== b.path) out.path = b.path;
  if (a.events.join() !== b.events.join()) out.events = b.events;
  if (a.filter !== b.filter) out.filter = b.filter;
  return out;
}
