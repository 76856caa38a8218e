import { describe, expect, it } from "vitest";
import { gatewayEvent } from "./fixtures";
import { initialWorkspace, onlineOthers, reduceEvent, type WorkspaceState } from "../../src/store/workspace";
import type { ServerEvent } from "../../src/model/events";
import type { Member } from "../../src/model/types";

const ready = gatewayEvent("ready");
const ME = ready.d.me.user.id as string;
const peer = ready.d.members[1] as Member;
const [U2, U3, U4] = [peer.user.id, "0197aaaa-0000-7000-8000-000000000003", "0197aaaa-0000-7000-8000-000000000004"];
const member = (id: string, online: boolean): Member => ({ ...peer, user: { ...peer.user, id }, online });

const presence = (user_id: string, online: boolean): ServerEvent => ({ t: "presence_update", d: { user_id, online } });
const devices = (d: Record<string, string[]>): ServerEvent =>
  ({ t: "presence_devices", d: { devices: d } }) as ServerEvent;
const upsert = (m: Member): ServerEvent => ({ t: "member_upsert", d: m });

function signedIn(): WorkspaceState {
  let s = reduceEvent({ ...initialWorkspace(), phase: "app" }, ready);
  // everyone offline to start from a known count
  for (const id of Object.keys(s.members)) s = reduceEvent(s, presence(id, false));
  return [member(U3, false), member(U4, false)].reduce((acc, m) => reduceEvent(acc, upsert(m)), s);
}

describe("the online count of the top bar", () => {
  it("is unknown until the server has sent who is online", () => {
    const s = reduceEvent({ ...initialWorkspace(), phase: "app" }, ready);
    expect(onlineOthers({ ...s, onlineDevices: null })).toBeNull();
  });

  // each step applies to the state the previous one left; the count never includes the user
  const steps: [string, ServerEvent, number][] = [
    ["a peer comes online", presence(U2, true), 1],
    ["the user coming online is not counted", presence(ME, true), 1],
    ["a second peer comes online", presence(U3, true), 2],
    ["the same peer reported online again", presence(U3, true), 2],
    ["a peer goes offline", presence(U2, false), 1],
    ["devices bring one peer up and take another down", devices({ [U4]: ["desktop"], [U3]: [] }), 1],
    ["a new member joins online", upsert(member("0197aaaa-0000-7000-8000-000000000005", true)), 2],
    ["presence of someone unknown changes nothing", presence("0197aaaa-0000-7000-8000-0000000000ff", true), 2],
    ["the user's own devices are not counted", devices({ [ME]: ["web"] }), 2],
  ];
  it("follows presence and member changes", () => {
    let s = signedIn();
    expect(onlineOthers(s)).toBe(0);
    const seen = steps.map(([name, event]) => {
      s = reduceEvent(s, event);
      return [name, onlineOthers(s)];
    });
    expect(seen).toEqual(steps.map(([name, , n]) => [name, n]));
  });
});
