// Moderating another participant from the participant menu: the channel's microphone and
// camera blocks, removal from the room, and appointing the channel's moderators. Block and
// moderator changes answer with the channel's moderation record, which is applied at once.
import { errorCode, errorText, isCommandError } from "../contract/errors";
import type { Uuid } from "../model/types";
import { putBlock, putModerator, readModeration, removeParticipant } from "../data/voice";
import { workspace } from "../store/workspace";
import { blocksOf, type Blocks } from "./store";
import { V } from "./texts";

const rawMessage = (e: unknown) => (isCommandError(e) ? e.message : e instanceof Error ? e.message : String(e));
const refused = (e: unknown) => errorCode(e) === "forbidden" || rawMessage(e).startsWith("missing permission");

/** Sends one block or moderator change; a change the voice server missed is still read back. */
async function change(channelId: Uuid, send: () => Promise<void>): Promise<void> {
  try {
    await send();
  } catch (e) {
    if (refused(e)) throw new Error(V.modRefused);
    // the server's own failure message names the voice server; matched, not shown
    if (!/음성 서버|voice server/i.test(rawMessage(e))) throw new Error(errorText(e));
    await readModeration(channelId).catch(() => {});
    throw new Error(V.modVoiceServer);
  }
}

export function setBlock(channelId: Uuid, userId: Uuid, next: Partial<Blocks>): Promise<void> {
  const body = { ...blocksOf(workspace.get().channelMod[channelId], userId), ...next };
  return change(channelId, () => putBlock(channelId, userId, body));
}

export function setModerator(channelId: Uuid, userId: Uuid, on: boolean): Promise<void> {
  return change(channelId, () => putModerator(channelId, userId, on));
}

/** Removes the person from the channel's room. */
export async function removeFromRoom(channelId: Uuid, userId: Uuid): Promise<void> {
  try {
    await removeParticipant(channelId, userId);
  } catch (e) {
    throw new Error(refused(e) ? V.kickRefused : errorText(e));
  }
}
