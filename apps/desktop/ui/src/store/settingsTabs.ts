// Which tabs a channel's settings offer to this user, from the user's rights in the channel.
import { has, toPermissions } from "../model/permissions";
import type { Channel } from "../model/types";
import { myPermissions, type WorkspaceState } from "./workspace";
import { moderates } from "./ranks";

export type Tab = "general" | "admission" | "permissions" | "integrations" | "webhooks";

/** What the tab rules look at. */
export interface SettingsRights {
  kind: Channel["kind"];
  /** Bound to an organisation unit. */
  unit: boolean;
  /** The channel's owner, one of its moderators or a channel manager. */
  moderator: boolean;
  /** MANAGE_CHANNELS in this channel's own permissions. */
  managesChannel: boolean;
  /** MANAGE_CHANNELS granted workspace-wide. */
  managesAll: boolean;
  /** MANAGE_WEBHOOKS, workspace-wide or in this channel. */
  webhooks: boolean;
}

// The tabs in their order, each with who sees it.
const RULES: [Tab, (r: SettingsRights) => boolean][] = [
  ["general", (r) => r.moderator],
  ["admission", (r) => r.moderator],
  ["permissions", (r) => r.managesChannel && (!r.unit || r.managesAll)],
  ["integrations", (r) => r.kind === "text" && (r.moderator || r.webhooks)],
  ["webhooks", (r) => r.kind === "text" && r.webhooks],
];

export function settingsTabs(r: SettingsRights): Tab[] {
  if (r.kind === "dm") return [];
  return RULES.filter(([, shown]) => shown(r)).map(([t]) => t);
}

/** Webhook management granted in the workspace, or in this channel by its own permissions. */
export function managesWebhooks(s: WorkspaceState, ch: Channel | undefined): boolean {
  return has(myPermissions(s), "MANAGE_WEBHOOKS") || (!!ch && has(toPermissions(ch.my_permissions), "MANAGE_WEBHOOKS"));
}

/** The rights of a user ranked `moderator` in the channel and holding `workspace` across the workspace. */
export function settingsRights(ch: Channel, moderator: boolean, workspace: bigint): SettingsRights {
  const own = toPermissions(ch.my_permissions);
  return {
    kind: ch.kind,
    unit: !!ch.org_unit_id,
    moderator,
    managesChannel: has(own, "MANAGE_CHANNELS"),
    managesAll: has(workspace, "MANAGE_CHANNELS"),
    webhooks: has(own, "MANAGE_WEBHOOKS") || has(workspace, "MANAGE_WEBHOOKS"),
  };
}

/** The tabs the user sees in this channel's settings; none means the settings are not offered. */
export function tabsFor(s: WorkspaceState, ch: Channel | undefined): Tab[] {
  return ch ? settingsTabs(settingsRights(ch, moderates(s, ch), myPermissions(s))) : [];
}
