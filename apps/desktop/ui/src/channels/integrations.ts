// Repository news for a channel: reading the server's integration record, the wording of a
// server's approval state, and the body of a new connection. Tokens and passwords only pass
// through the connect form; nothing here keeps them.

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
export interface Subscription {
  id: string;
  connection_id: string;
  path: string;
  events: string[];
  filter: string;
}
export interface Integrations {
  connections: Connection[];
  subscriptions: Subscription[];
  pollMinutes: number;
  hookBase: string | null;
}

const s = (v: unknown) => (typeof v === "string" ? v : "");
const list = (v: unknown) =>
  Array.isArray(v) ? v.filter((x): x is Record<string, unknown> => !!x && typeof x === "object") : [];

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
    subscriptions: list(r.subscriptions)
      .filter((x) => s(x.id))
      .map((x) => ({
        id: s(x.id),
        connection_id: s(x.connection_id),
        path: s(x.path),
        events: Array.isArray(x.events) ? x.events.filter((e): e is string => typeof e === "string") : [],
        filter: s(x.filter),
      })),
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

const EVENT_NAMES: Record<string, string> = {
  push: "푸시",
  merge_request: "MR",
  pipeline: "파이프라인 실패·복구",
  tag: "태그",
  issue: "이슈",
  comment: "댓글",
  commit: "새 리비전",
};
const GITHUB_NAMES: Record<string, string> = { merge_request: "PR", pipeline: "Actions 실패·복구" };

/** One subscription's line: its path, its events and its filter. */
export function subscriptionLine(provider: string, sub: Subscription): string {
  const svn = provider === "svn";
  const where = svn && !sub.path ? "/ (저장소 전체)" : sub.path;
  const names = sub.events.map((e) => (provider === "github" ? GITHUB_NAMES[e] : undefined) ?? EVENT_NAMES[e] ?? e);
  const filter = sub.filter ? ` · ${svn ? "경로" : "브랜치"} ${sub.filter}` : "";
  return `${where} · ${names.join(", ")}${filter}`;
}
