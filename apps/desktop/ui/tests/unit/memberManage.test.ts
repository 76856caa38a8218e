import { describe, expect, it } from "vitest";
import { HIM, ME, rankedState, type Rank } from "./ranks";
import type { Channel } from "../../src/model/types";
import { manageRights } from "../../src/conversation/MemberManage";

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
    const [s, ch] = rankedState(kind, mine, his);
    expect(manageRights(s, ch, HIM)).toEqual(rights);
  });

  it("offers nothing over oneself", () => {
    const [s, ch] = rankedState("text", "admin", "none");
    expect(manageRights(s, ch, ME)).toEqual({ appoint: false, moderator: false, remove: false });
  });
});
