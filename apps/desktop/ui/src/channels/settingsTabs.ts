// Which tabs a channel's settings offer to this user.
import { has, toPermissions } from "../model/permissions";
import type { Channel } from "../model/types";
import { myPermissions, type WorkspaceState } from "../store/workspace";

export type Tab = "general" | "admission" | "permissions" | "integrations" | "webhooks";

/** Webhook management granted in the workspace, or in this channel by its own permissions. */
export function managesWebhooks(s: WorkspaceState, ch: Channel | undefined): boolean {
  return has(myPermissions(s), "MANAGE_WEBHOOKS") || (!!ch && has(toPermissions(ch.my_permissions), "MANAGE_WEBHOOKS"));
}

export function settingsTabs(kind: Channel["kind"], moderator: boolean, webhooks: boolean): Tab[] {
  const tabs: [Tab, boolean][] = [
    ["general", true],
    ["admission", kind === "voice" && moderator],
    ["permissions", true],
    ["integrations", kind === "text"],
    ["webhooks", kind === "text" && webhooks],
  ];
  return tabs.filter(([, shown]) => shown).map(([t]) => t);
}
