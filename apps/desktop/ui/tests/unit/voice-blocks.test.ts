// A person's microphone and camera blocks, read from the channel's moderation record as the
// server sends it: a list of entries or a map by person.
import { describe, expect, it } from "vitest";
import { blocksOf } from "../../src/voice/store";

const CH = "0190a1b2-1000-4000-8000-0000000000e1";
const HIM = "0190a1b2-0000-4000-8000-000000000002";
const ME = "0190a1b2-0000-4000-8000-000000000001";

describe("a person's blocks", () => {
  it.each<[string, unknown, string | null, { mic: boolean; camera: boolean }]>([
    ["a list entry", [{ user_id: HIM, mic: true, camera: false }], HIM, { mic: true, camera: false }],
    ["another's list entry", [{ user_id: ME, mic: true, camera: true }], HIM, { mic: false, camera: false }],
    ["a map entry", { [HIM]: { camera: true } }, HIM, { mic: false, camera: true }],
    ["a flag that is no boolean", [{ user_id: HIM, mic: "yes", camera: 1 }], HIM, { mic: false, camera: false }],
    ["a list with junk beside the entry", [null, 7, { user_id: HIM, camera: true }], HIM, { mic: false, camera: true }],
    ["a map entry that is no record", { [HIM]: true }, HIM, { mic: false, camera: false }],
    ["no one asked about", [{ user_id: HIM, mic: true }], null, { mic: false, camera: false }],
    ["no blocks at all", undefined, HIM, { mic: false, camera: false }],
  ])("%s", (_name, blocks, userId, want) => {
    expect(blocksOf({ channel_id: CH, blocks }, userId)).toEqual(want);
  });
});
