import { describe, expect, it } from "vitest";
import { initialWorkspace, type WorkspaceState } from "../../src/store/workspace";
import type { Channel } from "../../src/model/types";
import { manageRights } from "../../src/conversation/MemberManage";

const ME = "00000000-0000-4000-8000-000000000001";
const HIM = "00000000-0000-4000-8000-000000000002";
const CH = "10000000-0000-4000-8000-000000000001";
const ALL = 2 ** 35 - 1;
const MANAGE_CHANNELS = 2 ** 1;

type Rank = "admin" | "owner" | "moderator" | "none";

function state(kind: Channel["kind"], mine: Rank, his: Rank): [WorkspaceState, Channel] {
  const ch: Channel = {
    id: CH,
    kind,
    name: "일반",
    is_private: false,
    position: 0,
    my_permissions: mine === "admin" ? ALL : ALL - MANAGE_CHANNELS,
    membership: {},
  };
  const owner = mine === "owner" ? ME : his === "owner" ? HIM : null;
  const moderators = [mine === "moderator" && ME, his === "moderator" && HIM].filter(Boolean);
  return [
    {
      ...initialWorkspace(),
      me: { user: { id: ME, username: "me", display_name: "나", is_bot: false }, permissions: ALL, invisible: false },
      channels: { [CH]: ch },
      channelMod: { [CH]: { channel_id: CH, owner_id: owner, moderators } },
    },
    ch,
  ];
}

describe("the members panel's management rights", () => {
  it.each<[Channel["kind"], Rank, Rank, { appoint: boolean; moderator: boolean; remove: boolean }]>([
    ["text", "owner", "none", { appoint: true, moderator: false, remove: true }],
    ["text", "owner", "moderator", { appoint: true, moderator: true, remove: true }],
    ["text", "admin", "owner", { appoint: false, moderator: false, remove: true }],
    ["text", "moderator", "none", { appoint: false, moderator: false, remove: true }],
    ["text", "moderator", "moderator", { appoint: false, moderator: true, remove: false }],
    ["text", "none", "none", { appoint: false, moderator: false, remove: false }],
    // removal from the channel is for text channels only
    ["voice", "owner", "none", { appoint: true, moderator: false, remove: false }],
    ["dm", "admin", "none", { appoint: false, moderator: false, remove: false }],
  ])("in a %s channel, %s over %s", (kind, mine, his, rights) => {
    const [s, ch] = state(kind, mine, his);
    expect(manageRights(s, ch, HIM)).toEqual(rights);
  });

  it("offers nothing over oneself", () => {
    const [s, ch] = state("text", "admin", "none");
    expect(manageRights(s, ch, ME)).toEqual({ appoint: false, moderator: false, remove: false });
  });
});
