// Permission sets reach 35 bits, past what JavaScript's bit operators keep (32), so
// they are held as BigInt and only turned back into numbers (exact below 2^53) on the wire.
import { PERMISSION_GROUPS, PERMISSION_TEXTS } from "./texts";

export type PermissionGroup = "workspace" | "channels" | "messages" | "files" | "voice" | "ai";
type PermissionName = keyof typeof PERMISSION_TEXTS;

export interface PermissionInfo {
  name: string;
  bit: number;
  label: string;
  description: string | null;
  channel: boolean;
  group: PermissionGroup;
}

const W = "workspace",
  C = "channels",
  M = "messages",
  F = "files",
  V = "voice",
  A = "ai";

// name, bit, channel-overridable, group
const TABLE: [PermissionName, number, boolean, PermissionGroup][] = [
  ["ADMINISTRATOR", 0, false, W],
  ["MANAGE_CHANNELS", 1, true, C],
  ["MANAGE_ROLES", 2, false, W],
  ["MANAGE_USERS", 3, false, W],
  ["MANAGE_WEBHOOKS", 4, true, C],
  ["MANAGE_MESSAGES", 5, true, C],
  ["MANAGE_GROUPS", 6, false, W],
  ["MANAGE_ORG", 7, false, W],
  ["MANAGE_APPS", 8, false, W],
  ["MANAGE_SERVER", 9, false, W],
  ["VIEW_CHANNEL", 10, true, M],
  ["SEND_MESSAGES", 11, true, M],
  ["MENTION_EVERYONE", 12, true, M],
  ["ATTACH_FILES", 13, true, F],
  ["ADD_REACTIONS", 14, true, M],
  ["SEND_IN_THREADS", 15, true, M],
  ["SHARE_P2P", 16, true, F],
  ["USE_APPS", 17, true, M],
  ["MANAGE_APPROVAL_FORMS", 18, false, W],
  ["MANAGE_LEAVE", 19, false, W],
  ["CONNECT", 20, true, V],
  ["SPEAK", 21, true, V],
  ["VIDEO", 22, true, V],
  ["SCREEN_SHARE", 23, true, V],
  ["CREATE_CHANNELS", 24, false, C],
  ["CREATE_PRIVATE_CHANNELS", 25, false, C],
  ["START_DMS", 26, false, M],
  ["USE_AI", 27, false, A],
  ["MANAGE_KNOWLEDGE", 28, false, A],
  ["VIEW_AI_USAGE", 29, false, A],
  ["MANAGE_NOTICES", 30, false, W],
  ["CREATE_PRIVATE_VOICE", 31, false, V],
  ["APPEAR_OFFLINE", 32, false, W],
  ["USE_MCP", 33, false, A],
  ["CREATE_APPS", 34, false, W],
];

export const PERMISSIONS: readonly PermissionInfo[] = TABLE.map(([name, bit, channel, group]) => {
  const [label, description] = PERMISSION_TEXTS[name];
  return { name, bit, label, description, channel, group };
});

const BY_NAME = new Map(PERMISSIONS.map((p) => [p.name, p]));

export const GROUP_HEADINGS: Readonly<Record<PermissionGroup, string>> = PERMISSION_GROUPS;

/** The order in which the editors list the permissions inside each group. */
export const EDITOR_ORDER = [
  "ADMINISTRATOR",
  "APPEAR_OFFLINE",
  "USE_MCP",
  "MANAGE_USERS",
  "MANAGE_ROLES",
  "MANAGE_GROUPS",
  "MANAGE_ORG",
  "MANAGE_APPS",
  "CREATE_APPS",
  "MANAGE_APPROVAL_FORMS",
  "MANAGE_LEAVE",
  "MANAGE_NOTICES",
  "MANAGE_SERVER",
  "CREATE_CHANNELS",
  "CREATE_PRIVATE_CHANNELS",
  "CREATE_PRIVATE_VOICE",
  "MANAGE_CHANNELS",
  "MANAGE_WEBHOOKS",
  "MANAGE_MESSAGES",
  "VIEW_CHANNEL",
  "SEND_MESSAGES",
  "SEND_IN_THREADS",
  "MENTION_EVERYONE",
  "ADD_REACTIONS",
  "USE_APPS",
  "START_DMS",
  "ATTACH_FILES",
  "SHARE_P2P",
  "CONNECT",
  "SPEAK",
  "VIDEO",
  "SCREEN_SHARE",
  "USE_AI",
  "MANAGE_KNOWLEDGE",
  "VIEW_AI_USAGE",
] as const;

export const ADMIN_MENU_PERMISSIONS = [
  "MANAGE_USERS",
  "MANAGE_ROLES",
  "MANAGE_GROUPS",
  "MANAGE_ORG",
  "MANAGE_APPS",
  "CREATE_APPS",
  "MANAGE_SERVER",
] as const;

/** Every permission there is. */
export const ALL_PERMISSIONS = (1n << 35n) - 1n;
const ALL_BITS = ALL_PERMISSIONS;

export function permissionInfo(name: string): PermissionInfo | undefined {
  return BY_NAME.get(name);
}

export function flag(name: string): bigint {
  const p = BY_NAME.get(name);
  if (!p) throw new Error(`internal: unknown permission ${name}`);
  return 1n << BigInt(p.bit);
}

/** Reads a permission set from the wire: a non-negative integer number or decimal text. */
export function toPermissions(value: unknown): bigint {
  if (typeof value === "bigint") return value >= 0n ? value : 0n;
  if (typeof value === "number" && Number.isSafeInteger(value) && value >= 0) return BigInt(value);
  if (typeof value === "string" && /^\d{1,20}$/.test(value)) return BigInt(value);
  return 0n;
}

/** Writes a permission set for the wire (a JSON number; exact, as sets stay below 2^53). */
export function permissionsToWire(set: bigint): number {
  return Number(set & ALL_BITS);
}

/** A set has a permission (or a combination) when all of its bits are present. */
export function has(set: bigint, wanted: bigint | string): boolean {
  const bits = typeof wanted === "string" ? flag(wanted) : wanted;
  return (set & bits) === bits;
}

export function hasAny(set: bigint, names: readonly string[]): boolean {
  return names.some((n) => has(set, n));
}

export function combine(...names: string[]): bigint {
  return names.reduce((acc, n) => acc | flag(n), 0n);
}
