import { describe, expect, it } from "vitest";
import { CH, HIM, ME, rankedState, type Rank } from "./ranks";
import { workspace } from "../../src/store/workspace";
import { dropInto, moveToChannel } from "../../src/voice/move";
import { voice } from "../../src/voice/store";
import { installFake } from "./fake";
import type { Channel } from "../../src/model/types";
import { moderationRights } from "../../src/store/ranks";
import { readAdmission, waitingChannels } from "../../src/voice/admission";

describe("participant moderation rights", () => {
  it.each<[Channel["kind"], Rank, Rank, boolean, boolean]>([
    ["voice", "moderator", "none", true, false],
    ["voice", "moderator", "moderator", false, false],
    ["voice", "owner", "moderator", true, true],
    ["voice", "admin", "owner", true, false],
    ["voice", "none", "none", false, false],
    // a text channel's voice chat: appointing only
    ["text", "owner", "none", false, true],
    ["dm", "admin", "none", false, false],
  ])("in a %s channel, %s over %s: voice %s, appoint %s", (kind, mine, his, voice, appoint) => {
    const [s, ch] = rankedState(kind, mine, his);
    expect(moderationRights(s, ch, HIM)).toEqual({ voice, appoint });
  });

  it("gives nothing over oneself", () => {
    const [s, ch] = rankedState("voice", "admin", "none");
    expect(moderationRights(s, ch, ME)).toEqual({ voice: false, appoint: false });
  });
});

describe("the admission queues", () => {
  it("reads the settings and both queues leniently, skipping entries without an id", () => {
    const read = readAdmission({
      enabled: true,
      exempt: [HIM, 7],
      mic_approval: "yes",
      waiting: [{ id: "w1", user_id: HIM }, { user_id: ME }, null],
      mic_waiting: [{ id: "m1" }],
    });
    expect(read).toEqual({
      settings: { enabled: true, exempt: [HIM], mute_on_join: false, mic_approval: false },
      queues: { entry: [{ id: "w1", user_id: HIM }], mic: [{ id: "m1", user_id: null }] },
    });
    expect(readAdmission(null).queues).toEqual({ entry: [], mic: [] });
  });

  it.each<[Channel["kind"], Rank, unknown, boolean]>([
    ["voice", "moderator", true, true],
    ["text", "owner", true, true],
    ["voice", "admin", true, true],
    ["voice", "none", true, false],
    ["voice", "owner", false, false],
    ["dm", "owner", true, false],
  ])("a %s channel where I am %s and waiting is %s is queued: %s", (kind, mine, waiting, shown) => {
    const [s] = rankedState(kind, mine, "none");
    s.channelMod[CH] = { ...s.channelMod[CH]!, voice_waiting: waiting };
    expect(waitingChannels(s)).toEqual(shown ? [CH] : []);
  });
});

describe("moving someone to another voice channel", () => {
  const TO = "10000000-0000-4000-8000-000000000002";
  it.each([
    [null, "박준호님을 '작은 방'(으)로 옮겼습니다"],
    [{ code: "forbidden", message: "missing permission: MOVE_MEMBERS" }, "박준호님을 옮길 권한이 없습니다"],
    [{ code: "forbidden", message: "missing permission: CONNECT" }, "박준호님은 그 채널에 들어갈 수 없습니다"],
    [{ code: "not_found", message: "not in the room" }, "박준호님은 이미 이 채널에 없습니다"],
    ["voice server down", "옮기지 못했습니다: voice server down"],
  ])("an answer of %o tells %s", async (err, notice) => {
    const [s, ch] = rankedState("voice", "owner", "none");
    const him = { user: { id: HIM, username: "junho", display_name: "박준호", is_bot: false } };
    workspace.replace({
      ...s,
      channels: { [CH]: ch, [TO]: { ...ch, id: TO, name: "작은 방" } },
      members: { [HIM]: { ...him, role_ids: [], online: true, is_disabled: false, profile: { away: false } } },
    });
    const fake = installFake().on("api_call", () => (err ? { err } : { ok: null }));
    await moveToChannel(CH, HIM, TO);
    expect(voice.get().notice).toBe(notice);
    expect(fake.sent.map((r) => ("args" in r ? r.args : null))).toEqual([
      expect.objectContaining({
        method: "POST",
        path: `/channels/${CH}/voice/move`,
        body: { user_id: HIM, channel_id: TO },
      }),
    ]);
  });
});

describe("dropping someone onto another voice channel", () => {
  const TO = "10000000-0000-4000-8000-000000000002";
  it.each<[Rank, Rank, boolean]>([
    ["owner", "none", true],
    ["moderator", "none", true],
    // no rank over him: the drop is ignored, nothing is asked of the server
    ["none", "none", false],
    ["moderator", "owner", false],
  ])("by a user who is %s over %s moves him: %s", async (mine, his, moves) => {
    const [s, ch] = rankedState("voice", mine, his);
    workspace.replace({ ...s, channels: { [CH]: ch, [TO]: { ...ch, id: TO, name: "작은 방" } } });
    const fake = installFake().on("api_call", () => ({ ok: null }));
    await dropInto(CH, HIM, TO);
    const paths = fake.sent.map((r) => ("args" in r ? (r.args as { path?: unknown }).path : null));
    expect(paths).toEqual(moves ? [`/channels/${CH}/voice/move`] : []);
  });
});
