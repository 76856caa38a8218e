// The channel menu of the conversation header (also the details panel's buttons): which items
// it offers for a channel, and the membership changes they make.
import { api, path } from "../contract/api";
import { commands } from "../contract/commands";
import { errorCode } from "../contract/errors";
import { has } from "../model/permissions";
import type { Channel, Membership, NamedItem, Uuid } from "../model/types";
import { applyEvent, env, forSession, hideUpTo, permissionsIn, workspace } from "../store/workspace";
import { settingsRights, settingsTabs } from "../channels/settingsTabs";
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

/**
 * Changes the user's own settings for the channel (star, mute, section). The changed
 * membership shows at once; the server's event that follows confirms it.
 */
export async function setMembership(channelId: Uuid, change: Partial<Membership>): Promise<void> {
  await forSession(api("PATCH", path`/channels/${channelId}/members/@me`, { body: change }));
  const ch = workspace.get().channels[channelId];
  if (ch?.membership) applyEvent({ t: "channel_upsert", d: { ...ch, membership: { ...ch.membership, ...change } } });
}

/** Moves the channel to a section, or back to its default place with null. */
export async function moveToSection(channelId: Uuid, sectionId: Uuid | null): Promise<void> {
  await setMembership(channelId, { section_id: sectionId });
}

/** Creates a sidebar section and moves the channel into it. */
export async function moveToNewSection(channelId: Uuid, name: string): Promise<void> {
  const section = await forSession(api<NamedItem>("POST", "/users/@me/sections", { body: { name } }));
  workspace.set((s) => ({
    sections: s.sections.some((x) => x.id === section.id) ? s.sections : [...s.sections, section],
  }));
  await moveToSection(channelId, section.id);
}

/** Marks the channel read up to its last message. */
export async function markChannelRead(channelId: Uuid): Promise<void> {
  const last = workspace.get().reads[channelId]?.last_message_id;
  if (!last) return;
  const answer = await forSession(env.sendReadMark(channelId, last));
  if (answer?.channel_id === channelId) workspace.set((s) => ({ reads: { ...s.reads, [channelId]: answer } }));
}

/** Leaves a channel; it stays listed for browsing without the user's membership. */
export async function leaveChannel(channelId: Uuid): Promise<void> {
  await forSession(api("DELETE", path`/channels/${channelId}/members/@me`));
  const ch = workspace.get().channels[channelId];
  if (ch) applyEvent({ t: "channel_upsert", d: { ...ch, membership: null } });
}

/** Hides a direct message up to its last message; a newer message brings it back. */
export async function leaveDm(channelId: Uuid): Promise<void> {
  const last = workspace.get().reads[channelId]?.last_message_id ?? workspace.get().messages[channelId]?.at(-1)?.id;
  if (!last) return;
  await forSession(api("PUT", path`/dms/${channelId}/hide`, { body: { message_id: last } }));
  hideUpTo(channelId, last);
}

/**
 * Deletes a channel for everyone and drops it from the lists at once. A channel that is gone
 * already, or one the server will not let this user delete, fails with the one refusal text.
 */
export async function deleteChannel(channelId: Uuid): Promise<void> {
  try {
    await forSession(commands.delete_channel({ channelId }));
  } catch (e) {
    const code = errorCode(e);
    throw code === "not_found" || code === "forbidden" ? new Error(CH.deleteRefused) : e;
  }
  applyEvent({ t: "channel_remove", d: { channel_id: channelId } });
}
