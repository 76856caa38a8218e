import { api, path } from "../contract/api";

// The personal tool connection: the state of this user's MCP keys as the server reports it,
// and issuing and revoking them. A key itself is handed to the caller once and kept nowhere.

export interface KeyScope {
  integrations: boolean;
  admin: boolean;
}

export interface OtherKey extends KeyScope {
  id: string;
  /** "desktop", "mobile" or "web". */
  client: string;
  issued_at?: string | null;
  signed_in_at?: string | null;
  last_used_at?: string | null;
}

export interface McpState {
  /** The key of this sign-in, or null when it has none. */
  current: KeyScope | null;
  others: OtherKey[];
}

export const CLIENTS: Record<string, string> = { desktop: "PC 앱", mobile: "모바일 앱", web: "웹" };

export function scopeName(s: KeyScope): string {
  return s.admin ? "워크스페이스 관리 포함" : s.integrations ? "채팅과 연동 관리" : "채팅 전용";
}

/** The server's MCP endpoint: its address without trailing slashes, then "/mcp". */
export const mcpAddress = (server: string) => server.replace(/\/+$/, "") + "/mcp";

/** The command that registers the endpoint with the key in an external assistant tool. */
export const addCommand = (address: string, key: string) =>
  `claude mcp add --transport http de-vidov ${address} --header "Authorization: Bearer ${key}"`;

export async function loadMcp(): Promise<McpState> {
  const s = await api<Partial<McpState> | null>("GET", "/users/@me/mcp");
  return {
    current: s?.current && typeof s.current === "object" ? s.current : null,
    others: Array.isArray(s?.others) ? s.others : [],
  };
}

/** Issues a key for this sign-in (replacing its old one); administration implies integrations. */
export async function issueKey(scope: KeyScope): Promise<string> {
  const admin = scope.admin;
  const answer = await api<{ token?: unknown } | null>("POST", "/users/@me/mcp", {
    query: { integrations: scope.integrations || admin, admin },
  });
  if (typeof answer?.token !== "string" || answer.token === "") throw new Error("no key in the answer");
  return answer.token;
}

export const revokeOwn = () => api("DELETE", "/users/@me/mcp");
export const revokeOther = (id: string) => api("DELETE", path`/users/@me/mcp/${id}`);
