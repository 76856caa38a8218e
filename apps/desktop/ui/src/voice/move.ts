// Moving people between voice channels by dragging them: oneself joins the target channel,
// anyone else is moved by the server, and the outcome is told as the voice notice.
import { errorCode, errorText, isCommandError } from "../contract/errors";
import { moveParticipant } from "../data/voice";
import type { Uuid } from "../model/types";
import { workspace } from "../store/workspace";
import { moderationRights } from "../store/ranks";
import { join, setNotice } from "./store";
import { V } from "./texts";

const message = (e: unknown) => (isCommandError(e) ? e.message : e instanceof Error ? e.message : String(e));

/** Why a move failed, after the person's name; null for a failure of another kind. */
function moveRefusal(e: unknown): string | null {
  if (errorCode(e) === "not_found") return V.moveGone;
  if (/^missing permission: CONNECT$/.test(message(e))) return V.moveCannotJoin;
  if (errorCode(e) === "forbidden" || message(e).startsWith("missing permission")) return V.moveRefused;
  return null;
}

/** Moves a person from one voice channel's room to another's. */
export async function moveToChannel(from: Uuid, userId: Uuid, to: Uuid): Promise<void> {
  if (from === to) return;
  const ws = workspace.get();
  if (userId === ws.me?.user.id) return join(to);
  const name = ws.members[userId]?.user.display_name || V.someone;
  try {
    await moveParticipant(from, userId, to);
    setNotice(V.moved(name, ws.channels[to]?.name || V.aVoiceChannel));
  } catch (e) {
    const why = moveRefusal(e);
    setNotice(why ? name + why : V.moveFailed + errorText(e));
  }
}

/**
 * A person dropped onto another voice channel: oneself always goes, anyone else only for a
 * user who may moderate them in the channel they are in; other drops change nothing.
 */
export function dropInto(from: Uuid, userId: Uuid, to: Uuid): Promise<void> {
  const s = workspace.get();
  const allowed = userId === s.me?.user.id || moderationRights(s, s.channels[from], userId).voice;
  return allowed ? moveToChannel(from, userId, to) : Promise.resolve();
}
