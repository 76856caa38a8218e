// Which administration screens and editor controls a permission set opens. These gates only
// shape the interface; the server checks every request on its own.
import { PERMISSIONS, flag, has, type PermissionInfo } from "./permissions";
import { ADMIN_TAB_LABELS } from "./texts";

/** For gating, an administrator holds every permission. */
export function holds(set: bigint, name: string): boolean {
  return has(set, "ADMINISTRATOR") || has(set, name);
}

export type AdminTab = "members" | "roles" | "groups" | "org" | "bots" | "scm" | "reports" | "server";

/** Each tab and the permissions of which any one opens it, in the tabs' order. */
const TAB_NEEDS: [AdminTab, string[]][] = [
  ["members", ["MANAGE_USERS", "MANAGE_ROLES"]],
  ["roles", ["MANAGE_ROLES"]],
  ["groups", ["MANAGE_GROUPS"]],
  ["org", ["MANAGE_ORG"]],
  ["bots", ["MANAGE_APPS", "CREATE_APPS"]],
  ["scm", ["ADMINISTRATOR"]],
  ["reports", ["ADMINISTRATOR"]],
  ["server", ["MANAGE_SERVER"]],
];

export const ADMIN_TABS: readonly { key: AdminTab; label: string; needs: readonly string[] }[] = TAB_NEEDS.map(
  ([key, needs]) => ({ key, label: ADMIN_TAB_LABELS[key], needs }),
);

export function adminTabs(set: bigint): AdminTab[] {
  return ADMIN_TABS.filter((t) => t.needs.some((n) => holds(set, n))).map((t) => t.key);
}

/** The tab to open: the requested one when permitted, else the first permitted one. */
export function openingTab(set: bigint, requested?: AdminTab | null): AdminTab | null {
  const tabs = adminTabs(set);
  return requested && tabs.includes(requested) ? requested : (tabs[0] ?? null);
}

const APPROVAL_ONLY = new Set(["MANAGE_APPROVAL_FORMS", "MANAGE_LEAVE"]);

/** The permissions a role editor offers: the approval ones only while approvals are enabled. */
export function editablePermissions(approvalsEnabled: boolean): PermissionInfo[] {
  return PERMISSIONS.filter((p) => approvalsEnabled || !APPROVAL_ONLY.has(p.name));
}

/** A non-administrator cannot tick ADMINISTRATOR nor any permission he lacks himself. */
export function permissionLocked(editor: bigint, name: string): boolean {
  if (has(editor, "ADMINISTRATOR")) return false;
  return name === "ADMINISTRATOR" || !has(editor, name);
}

/** An app review grants only what the app asked for and the reviewer holds. */
export function reviewGrant(requested: bigint, reviewer: bigint): bigint {
  if (has(reviewer, "ADMINISTRATOR")) return requested;
  return requested & reviewer;
}

/** "#3b82f6" → 3900150: the six hexadecimal digits read as one number. */
export function colorToWire(hex: string): number | null {
  const m = /^#?([0-9a-f]{6})$/i.exec(hex.trim());
  return m ? parseInt(m[1]!, 16) : null;
}

export function colorFromWire(color: number | null | undefined): string {
  if (typeof color !== "number" || !Number.isInteger(color) || color < 0 || color > 0xffffff) return "#3b82f6";
  return "#" + color.toString(16).padStart(6, "0");
}

/** Number inputs are floored and clamped; without a maximum the cap is 1,000,000. */
export function clampNumber(text: string, min: number, max = 1_000_000): number {
  const n = Math.floor(Number(text));
  if (!Number.isFinite(n)) return min;
  return Math.min(max, Math.max(min, n));
}

export const flagOf = flag;
