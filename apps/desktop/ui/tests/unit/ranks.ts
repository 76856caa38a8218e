// A workspace where the signed-in user and one other person hold given ranks in one channel,
// for the tables of who may manage whom.
import { initialWorkspace, type WorkspaceState } from "../../src/store/workspace";
import type { Channel } from "../../src/model/types";

export const ME = "00000000-0000-4000-8000-000000000001";
export const HIM = "00000000-0000-4000-8000-000000000002";
export const CH = "10000000-0000-4000-8000-000000000001";
export const ALL = 2 ** 35 - 1;
export const MANAGE_CHANNELS = 2 ** 1;
/** An administrator holds every channel permission, and so the top rank, whatever the channel says. */
export const ADMINISTRATOR = 2 ** 0;

export type Rank = "admin" | "owner" | "moderator" | "none";

export function rankedState(kind: Channel["kind"], mine: Rank, his: Rank): [WorkspaceState, Channel] {
  const ch: Channel = {
    id: CH,
    kind,
    name: "회의실",
    is_private: false,
    position: 0,
    my_permissions: mine === "admin" ? ALL : ALL - MANAGE_CHANNELS,
    membership: {},
  };
  const owner = mine === "owner" ? ME : his === "owner" ? HIM : null;
  const moderators = [mine === "moderator" && ME, his === "moderator" && HIM].filter(Boolean);
  const s: WorkspaceState = {
    ...initialWorkspace(),
    phase: "app",
    me: {
      user: { id: ME, username: "me", display_name: "나", is_bot: false },
      permissions: ALL - ADMINISTRATOR,
      invisible: false,
    },
    channels: { [CH]: ch },
    channelMod: { [CH]: { channel_id: CH, owner_id: owner, moderators } },
  };
  return [s, ch];
}
