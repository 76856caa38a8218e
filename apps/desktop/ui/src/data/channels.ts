// The changes to a channel that its menus make: joining it, the user's own membership (star,
// mute, section, reading, leaving), deleting it, and adding people in requests of at most 100, one
// after the other, so that a failure leaves the requests before it done and can be repeated alone.
// Beside them the sidebar's own requests: the user's sections, the categories every member sees,
// and the permission overwrites a category hands its channels and a channel holds of its own.
import { useState } from "react";
import * as v from "valibot";
import { path, text } from "../contract/api";
import { commands } from "../contract/commands";
import { errorCode, errorText } from "../contract/errors";
import type { Channel, Membership, NamedItem, PermissionOverwrite, Uuid } from "../model/types";
import { applyEvent, env, forSession, hideUpTo, workspace } from "../store/workspace";
import { answered, NOTHING, patchRead, request, useRead } from "./query";
import { count, id, record } from "./shapes";
import { DATA } from "./texts";

export const INVITE_BATCH = 100;

/** The items in runs of at most `size`. */
export function batches<T>(items: readonly T[], size = INVITE_BATCH): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

export function inviteAll(channelId: Uuid, userIds: readonly Uuid[]): Promise<void> {
  return batches(userIds).reduce<Promise<void>>(
    (prev, user_ids) =>
      prev.then(() =>
        request(NOTHING, "POST", path`/channels/${channelId}/members`, { body: { user_ids } }).then(() => undefined),
      ),
    Promise.resolve(),
  );
}

/**
 * Changes the user's own settings for the channel (star, mute, section). The changed
 * membership shows at once; the server's event that follows confirms it.
 */
export async function setMembership(channelId: Uuid, change: Partial<Membership>): Promise<void> {
  await request(NOTHING, "PATCH", path`/channels/${channelId}/members/@me`, { body: change });
  const ch = workspace.get().channels[channelId];
  if (ch?.membership) applyEvent({ t: "channel_upsert", d: { ...ch, membership: { ...ch.membership, ...change } } });
}

/** Moves the channel to a section, or back to its default place with null. */
export async function moveToSection(channelId: Uuid, sectionId: Uuid | null): Promise<void> {
  await setMembership(channelId, { section_id: sectionId });
}

/** Creates a sidebar section and moves the channel into it. */
export async function moveToNewSection(channelId: Uuid, name: string): Promise<void> {
  const section = await postSection(name);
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
  await sendLeave(channelId);
  const ch = workspace.get().channels[channelId];
  if (ch) applyEvent({ t: "channel_upsert", d: { ...ch, membership: null } });
}

/** Hides a direct message up to its last message; a newer message brings it back. */
export async function leaveDm(channelId: Uuid): Promise<void> {
  const last = workspace.get().reads[channelId]?.last_message_id ?? workspace.get().messages[channelId]?.at(-1)?.id;
  if (!last) return;
  await request(NOTHING, "PUT", path`/dms/${channelId}/hide`, { body: { message_id: last } });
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
    throw code === "not_found" || code === "forbidden" ? new Error(DATA.deleteRefused) : e;
  }
  applyEvent({ t: "channel_remove", d: { channel_id: channelId } });
}

/** Reads the directory's answer: channel records, anything else left out. */
export function directoryChannels(answer: unknown): Channel[] {
  if (!Array.isArray(answer)) return [];
  const out: Channel[] = [];
  for (const item of answer as unknown[]) {
    if (!item || typeof item !== "object") continue;
    const c = item as Partial<Channel>;
    if (typeof c.id !== "string" || typeof c.name !== "string" || c.kind === "dm") continue;
    out.push({ ...(c as Channel), membership: c.membership ?? null });
  }
  return out;
}

/** Joins a channel; the answer, when it is the channel, is applied as its update. */
async function join(ch: Channel): Promise<void> {
  const answer = await request(NOTHING, "PUT", path`/channels/${ch.id}/members/@me`);
  const [record] = directoryChannels([answer]);
  const current = workspace.get().channels[ch.id] ?? ch;
  applyEvent({
    t: "channel_upsert",
    d: record?.id === ch.id && record.membership ? record : { ...current, membership: current.membership ?? {} },
  });
}

/** Joining from a button: which channel is being joined, and why the last try failed. */
export function useJoin() {
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const run = (ch: Channel) => {
    setBusy(ch.id);
    setError(null);
    join(ch).then(
      () => setBusy(null),
      (e: unknown) => {
        setBusy(null);
        setError(errorText(e));
      },
    );
  };
  return { busy, error, setError, run };
}

/** Leaves a channel without touching what the lists show: the server's event that follows does. */
export const sendLeave = (channelId: Uuid) => request(NOTHING, "DELETE", path`/channels/${channelId}/members/@me`);

// ---- sections and categories

export const NamedAnswer = v.looseObject({ id, name: v.string(), position: count });

export const postSection = (name: string): Promise<NamedItem> =>
  request(NamedAnswer, "POST", "/users/@me/sections", { body: { name } });
export const patchSection = (sectionId: Uuid, name: string) =>
  request(NOTHING, "PATCH", path`/users/@me/sections/${sectionId}`, { body: { name } });
export const removeSection = (sectionId: Uuid) => request(NOTHING, "DELETE", path`/users/@me/sections/${sectionId}`);

export const postCategory = (name: string): Promise<NamedItem> =>
  request(NamedAnswer, "POST", "/categories", { body: { name } });
export const patchCategory = (categoryId: Uuid, change: { name?: string; position?: number }) =>
  request(NOTHING, "PATCH", path`/categories/${categoryId}`, { body: change });
export const removeCategory = (categoryId: Uuid) => request(NOTHING, "DELETE", path`/categories/${categoryId}`);

const bits = v.union([v.number(), v.string()]);
export const OverwriteAnswer = v.looseObject({
  kind: v.picklist(["role", "user"]),
  target_id: id,
  allow: bits,
  deny: bits,
});
export const OverwritesAnswer = v.nullish(v.array(OverwriteAnswer), []);

/** An overwrite's sets as they are stored. */
export interface WireBits {
  allow: number;
  deny: number;
}

const overwritesKey = (categoryId: Uuid) => ["category-overwrites", categoryId];

export const fetchCategoryOverwrites = (categoryId: Uuid): Promise<PermissionOverwrite[]> =>
  request(OverwritesAnswer, "GET", path`/categories/${categoryId}/overwrites`);

/** A category's overwrites (nothing without a category). */
export const useCategoryOverwrites = (categoryId: Uuid | null) =>
  useRead(overwritesKey(categoryId ?? ""), () => fetchCategoryOverwrites(categoryId ?? ""), {
    enabled: !!categoryId,
    keepPrevious: false,
  });

/** Shows the category's overwrites as edited, until they are read again. */
export const showCategoryOverwrites = (categoryId: Uuid, list: PermissionOverwrite[]) =>
  patchRead<PermissionOverwrite[]>(overwritesKey(categoryId), () => list);

const overwriteAt = (categoryId: Uuid, kind: PermissionOverwrite["kind"], target: Uuid) =>
  path`/categories/${categoryId}/overwrites/${text(kind)}/${target}`;

export const putCategoryOverwrite = (
  categoryId: Uuid,
  kind: PermissionOverwrite["kind"],
  target: Uuid,
  wire: WireBits,
) => request(NOTHING, "PUT", overwriteAt(categoryId, kind, target), { body: wire });

export const removeCategoryOverwrite = (categoryId: Uuid, kind: PermissionOverwrite["kind"], target: Uuid) =>
  request(NOTHING, "DELETE", overwriteAt(categoryId, kind, target));

const channelOverwritesKey = (channelId: Uuid) => ["channel-overwrites", channelId];

export const fetchChannelOverwrites = (channelId: Uuid): Promise<PermissionOverwrite[]> =>
  answered(OverwritesAnswer, commands.list_overwrites({ channelId }));

/** A channel's own overwrites. */
export const useChannelOverwrites = (channelId: Uuid) =>
  useRead(channelOverwritesKey(channelId), () => fetchChannelOverwrites(channelId), { keepPrevious: false });

/** Shows the channel's overwrites as edited or synced, until they are read again. */
export const showChannelOverwrites = (channelId: Uuid, list: PermissionOverwrite[]) =>
  patchRead<PermissionOverwrite[]>(channelOverwritesKey(channelId), () => list);

export const putChannelOverwrite = (
  channelId: Uuid,
  kind: PermissionOverwrite["kind"],
  targetId: Uuid,
  wire: WireBits,
) => answered(NOTHING, commands.set_overwrite({ channelId, kind, targetId, ...wire }));

export const removeChannelOverwrite = (channelId: Uuid, kind: PermissionOverwrite["kind"], targetId: Uuid) =>
  answered(NOTHING, commands.delete_overwrite({ channelId, kind, targetId }));

// ---- the directory and a channel's place

export const DirectoryAnswer = v.nullish(v.array(record), []);

/** The channels the user may browse; each becomes known to the store, so opening one previews it. */
export async function fetchDirectory(): Promise<Channel[]> {
  const list = directoryChannels(await request(DirectoryAnswer, "GET", "/channels/browse"));
  for (const c of list) if (!workspace.get().channels[c.id]) applyEvent({ t: "channel_upsert", d: c });
  return list;
}

export const useDirectory = () => useRead(["channel-directory"], fetchDirectory);

/** Places a channel in a category (or out of one); the answer, when it is the channel, is its new record. */
export async function putPlacement(channelId: Uuid, body: object): Promise<Channel | null> {
  const answer = await request(v.nullish(record), "PUT", path`/channels/${channelId}/placement`, { body });
  const [placed] = directoryChannels([answer]);
  return placed?.id === channelId ? placed : null;
}
