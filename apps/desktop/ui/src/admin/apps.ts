// What the apps tab knows of an app: the permissions an app may ask for and its installation's state.
import type { App } from "../data/admin";
import { PERMISSIONS } from "../model/permissions";
import { APPS } from "./texts";

/** The permissions an app may ask for, in the order they are offered. */
export const APP_PERMISSIONS = [
  "VIEW_CHANNEL",
  "SEND_MESSAGES",
  "SEND_IN_THREADS",
  "ADD_REACTIONS",
  "ATTACH_FILES",
  "MENTION_EVERYONE",
  "MANAGE_MESSAGES",
  "MANAGE_CHANNELS",
  "MANAGE_WEBHOOKS",
];

export const permissionLabel = (name: string) => PERMISSIONS.find((p) => p.name === name)?.label ?? name;

export function appState(a: App): string {
  if (a.install_state === "installed") return a.pending_request ? APPS.states.changing : APPS.states.installed;
  if (a.install_state === "pending") return APPS.states.pending;
  if (a.install_state === "rejected") return APPS.states.rejected;
  return APPS.states.none;
}

/** Whether the app waits for a manager's review: a first installation or a change of its permissions. */
export const awaitsReview = (a: App) => a.install_state === "pending" || a.pending_request;
