// The channel menu of the conversation header (also the details panel's buttons): which items
// it offers for a channel. The membership changes they make are data/channels.ts.
import { has } from "../model/permissions";
import type { Channel } from "../model/types";
import { permissionsIn } from "../store/workspace";
import { settingsRights, settingsTabs } from "../store/settingsTabs";
import type { Rank } from "../store/ranks";
import { CH } from "./texts";

export type ChannelAction =
  | "details"
  | "star"
  | "mute"
  | "archive"
  | "section"
  | "read"
  | "invite"
  | "settings"
  | "leave"
  | "leaveDm"
  | "category"
  | "delete";

export interface ChannelMenuInput {
  channel: Channel;
  /** The channel has messages the user has not read. */
  unread: boolean;
  /** The user moved the channel into the archive folder. */
  archived: boolean;
  /** The user's moderation rank in the channel. */
  rank: Rank;
  /** Whether the workspace has categories at all. */
  hasCategories: boolean;
}

const dm = (s: ChannelMenuInput) => s.channel.kind === "dm";
const joined = (s: ChannelMenuInput) => !!s.channel.membership;
const joinedText = (s: ChannelMenuInput) => joined(s) && s.channel.kind === "text";
const may = (s: ChannelMenuInput, name: string) => has(permissionsIn(s.channel), name);

// The items in their order, each with its label and when it is shown.
const ITEMS: [ChannelAction, (s: ChannelMenuInput) => string, (s: ChannelMenuInput) => boolean][] = [
  ["details", (s) => (dm(s) ? CH.dmDetails : CH.details), () => true],
  ["star", (s) => (s.channel.membership?.starred ? CH.unstar : CH.star), joined],
  ["mute", (s) => (s.channel.membership?.muted ? CH.unmute : CH.mute), joined],
  ["archive", (s) => (s.archived ? CH.unarchive : CH.archive), joinedText],
  ["section", () => CH.toSection, joinedText],
  ["read", () => CH.markRead, (s) => joined(s) && s.unread],
  ["invite", () => CH.invite, joinedText],
  // offered when the dialog has a tab for the user; workspace grants show in the channel's own set
  ["settings", () => CH.settings, (s) => settingsTabs(settingsRights(s.channel, s.rank > 0, 0n)).length > 0],
  ["leave", (s) => CH.leave(s.channel.name), (s) => joined(s) && !dm(s)],
  ["leaveDm", () => CH.leaveDm, dm],
  [
    "category",
    () => CH.moveCategory,
    (s) => !dm(s) && s.hasCategories && !s.channel.org_unit_id && may(s, "MANAGE_CHANNELS"),
  ],
  ["delete", () => CH.deleteChannel, (s) => !dm(s) && may(s, "MANAGE_CHANNELS")],
];

export function channelMenuItems(s: ChannelMenuInput): { action: ChannelAction; label: string }[] {
  return ITEMS.filter(([, , shown]) => shown(s)).map(([action, label]) => ({ action, label: label(s) }));
}
