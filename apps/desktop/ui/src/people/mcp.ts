import type { KeyScope } from "../data/people";

// The personal tool connection as the dialog words it: the clients, a key's scope, the address
// and the command that registers it.

export const CLIENTS: Record<string, string> = { desktop: "PC 앱", mobile: "모바일 앱", web: "웹" };

export function scopeName(s: KeyScope): string {
  return s.admin ? "워크스페이스 관리 포함" : s.integrations ? "채팅과 연동 관리" : "채팅 전용";
}

/** The server's MCP endpoint: its address without trailing slashes, then "/mcp". */
export const mcpAddress = (server: string) => server.replace(/\/+$/, "") + "/mcp";

/** The command that registers the endpoint with the key in an external assistant tool. */
export const addCommand = (address: string, key: string) =>
  `claude mcp add --transport http de-vidov ${address} --header "Authorization: Bearer ${key}"`;
