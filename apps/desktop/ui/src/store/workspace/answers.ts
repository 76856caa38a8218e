// Commands whose answer is the changed record: the answer is applied to the workspace as the
// server event that announces the same change, so the view shows it at once (the event that
// follows changes nothing more). An answer that arrives after its session ended is dropped.
import { call, type Answer, type Args, type CommandTypes } from "../../contract/commands";
import { dmWith } from "../../model/channels";
import type { EventKind, ServerEvent } from "../../model/events";
import type { Channel, Uuid } from "../../model/types";
import { applyEvent, forSession, select, workspace } from "./actions";

const ANSWER_EVENTS = {
  edit_message: "message_update",
  create_channel: "channel_upsert",
  update_channel: "channel_upsert",
  open_dm: "channel_upsert",
  create_role: "role_upsert",
  update_role: "role_upsert",
  create_user: "member_upsert",
  update_user: "member_upsert",
  set_user_roles: "member_upsert",
} as const satisfies { [C in keyof CommandTypes]?: EventKind };

export type AppliedCommand = keyof typeof ANSWER_EVENTS;

/** Runs the command and applies its answer; the caller shows a rejection. */
export async function invokeAndApply<C extends AppliedCommand>(cmd: C, args: Args<C>): Promise<Answer<C>> {
  // every applied command takes arguments, so the optional form of `call` does not apply
  const run = call as (c: C, a: Args<C>) => Promise<Answer<C>>;
  const answer = await forSession(run(cmd, args));
  applyEvent({ t: ANSWER_EVENTS[cmd], d: answer } as ServerEvent);
  return answer;
}

/** Opens the direct message with the person, starting it when there is none yet. */
export async function openDm(userId: Uuid): Promise<Channel> {
  const dm = dmWith(workspace.get().channels, userId) ?? (await invokeAndApply("open_dm", { userId }));
  select(dm.id);
  return dm;
}
