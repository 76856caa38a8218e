// Moderating another participant from the participant menu: the channel's microphone and
// camera blocks, removal from the room, and appointing the channel's moderators. Block and
// moderator changes answer with the channel's moderation record, which is applied at once.
import { api, path } from "../contract/api";
import { errorCode, errorText, isCommandError } from "../contract/errors";
import type { ServerEvent } from "../model/events";
import type { Uuid } from "../model/types";
import { applyEvent, workspace } from "../store/workspace";
import { blocksOf, type Blocks } from "./store";
import { V } from "./texts";

const rawMessage = (e: unknown) => (isCommandError(e) ? e.message : e instanceof Error ? e.message : String(e));
const refused = (e: unknown) => errorCode(e) === "forbidden" || rawMessage(e).startsWith("missing permission");

function applyRecord(answer: unknown): void {
  const d = answer as { channel_id?: unknown } | null;
  if (d && typeof d === "object" && typeof d.channel_id === "string")
    applyEvent({ t: "channel_moderation", d } as unknown as ServerEvent);
}

/** Sends one block or moderator change; a change the voice server missed is still read back. */
async function change(channelId: Uuid, send: () => Promise<unknown>): Promise<void> {
  try {
    applyRecord(await send());
  } catch (e) {
    if (refused(e)) throw new Error(V.modRefused);
    if (!/음성 서버|voice server/i.test(rawMessage(e))) throw new Error(errorText(e));
    await api("GET", path`/channels/${channelId}/moderation`).then(applyRecord, () => {});
    throw new Error(V.modVoiceServer);
  }
}

export function setBlock(channelId: Uuid, userId: Uuid, next: Partial<Blocks>): Promise<void> {
  const body = { ...blocksOf(workspace.get().channelMod[channelId], userId), ...next };
  return change(channelId, () => api("PUT", path`/channels/${channelId}/voice/blocks/${userId}`, { body }));
}

export function setModerator(channelId: Uuid, userId: Uuid, on: boolean): Promise<void> {
  return change(channelId, () => api(on ? "PUT" : "DELETE", path`/channels/${channelId}/moderators/${userId}`));
}

/** Removes the person from the channel's room. */
export async function removeFromRoom(channelId: Uuid, userId: Uuid): Promise<void> {
  try {
    await api("DELETE", path`/channels/${channelId}/voice/participants/${userId}`);
  } catch (e) {
    throw new Error(refused(e) ? V.kickRefused : errorText(e));
  }
}
