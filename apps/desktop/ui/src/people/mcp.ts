import type { KeyScope } from "../data/people";
import { MCP as T } from "./texts";

// The personal tool connection as the dialog words it: the clients, a key's scope, the address
// and the command that registers it.

export function scopeName(s: KeyScope): string {
  return s.admin ? T.scopeAdmin : s.integrations ? T.scopeIntegrations : T.scopeChat;
}

/** The server's MCP endpoint: its address without trailing slashes, then "/mcp". */
export const mcpAddress = (server: string) => server.replace(/\/+$/, "") + "/mcp";

/** The command that registers the endpoint with the key in an external assistant tool. */
export const addCommand = (address: string, key: string) =>
  `claude mcp add --transport http de-vidov ${address} --header "Authorization: Bearer ${key}"`;
