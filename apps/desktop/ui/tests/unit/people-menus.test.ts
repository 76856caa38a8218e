import { describe, expect, it } from "vitest";
import {
  copied,
  invitable,
  personActions,
  unitActions,
  unitChoices,
  type PersonMenuInput,
} from "../../src/people/menus";
import type { Channel, Member, OrgUnit } from "../../src/model/types";

const person = (id: string, profile: Partial<Member["profile"]> = {}): Member =>
  ({
    user: { id, username: id + ".kim", display_name: "이름" + id, avatar_url: null, is_bot: false },
    role_ids: [],
    online: true,
    is_disabled: false,
    profile: { phone: null, mobile: null, email: null, ...profile },
  }) as unknown as Member;

describe("person menu", () => {
  const base: PersonMenuInput = {
    person: person("b"),
    meId: "a",
    dm: { exists: false, connect: false },
    startDms: true,
    invite: false,
    manageOrg: false,
    manageUsers: false,
  };
  const COPIES = ["copyName", "copyUsername"];
  it.each<[string, Partial<PersonMenuInput>, string[]]>([
    [
      "oneself, even where the channel could take him",
      { person: person("a"), invite: true },
      ["profile", "editProfile", "setStatus", "dmSelf", "searchAuthor", ...COPIES],
    ],
    [
      "another the open channel can take",
      { invite: true },
      ["profile", "dm", "voice", "event", "invite", "searchAuthor", ...COPIES],
    ],
    ["another with START_DMS", {}, ["profile", "dm", "voice", "event", "searchAuthor", ...COPIES]],
    [
      "another without START_DMS nor a conversation",
      { startDms: false },
      ["profile", "event", "searchAuthor", ...COPIES],
    ],
    [
      "another in a conversation without voice, and no START_DMS",
      { startDms: false, dm: { exists: true, connect: false } },
      ["profile", "dm", "event", "searchAuthor", ...COPIES],
    ],
    [
      "another in a conversation with voice",
      { startDms: false, dm: { exists: true, connect: true } },
      ["profile", "dm", "voice", "event", "searchAuthor", ...COPIES],
    ],
    [
      "a person with e-mail and mobile but a blank phone, seen by an organiser and account manager",
      {
        person: person("b", { email: "b@example.com", phone: "  ", mobile: "010-1234-5678" }),
        manageOrg: true,
        manageUsers: true,
      },
      ["profile", "dm", "voice", "event", "searchAuthor", ...COPIES, "copyEmail", "copyMobile", "move", "manage"],
    ],
  ])("%s", (_, change, want) => {
    expect(personActions({ ...base, ...change })).toEqual(want);
  });

  it("copies each value as it is", () => {
    const p = person("b", { email: "b@example.com", phone: "+82 2-123-4567", mobile: null });
    expect(
      ["copyName", "copyUsername", "copyEmail", "copyPhone", "copyMobile", "dm"].map((a) => copied(p, a as never)),
    ).toEqual(["이름b", "b.kim", "b@example.com", "+82 2-123-4567", null, null]);
  });
});

describe("unit menu", () => {
  const unit = (parent: string | null): OrgUnit => ({
    id: "u",
    name: "플랫폼팀",
    position: 0,
    parent_id: parent,
    leader_id: null,
  });
  it.each<[string, OrgUnit, boolean, boolean, boolean, string[]]>([
    ["a root, seen by a member", unit(null), false, false, false, ["toggle", "export", "copyName"]],
    ["a sub-unit, seen by a member", unit("p"), true, false, false, ["toggle", "export", "copyName", "copyPath"]],
    ["a unit whose parent is unknown is a root", unit("gone"), false, false, false, ["toggle", "export", "copyName"]],
    ["a unit with a known leader", unit(null), false, false, true, ["toggle", "leaderProfile", "export", "copyName"]],
    [
      "a sub-unit, seen by an organiser",
      unit("p"),
      true,
      true,
      false,
      ["toggle", "export", "copyName", "copyPath", "manage", "addChild", "rename", "remove"],
    ],
  ])("%s", (_, u, knownParent, manageOrg, leader, want) => {
    expect(unitActions(u, knownParent, manageOrg, leader)).toEqual(want);
  });

  it("offers the unit's channels after its leader's profile to those who may make them", () => {
    expect(unitActions(unit(null), false, false, true, true)).toEqual([
      "toggle",
      "leaderProfile",
      "createChat",
      "createVoice",
      "export",
      "copyName",
    ]);
  });
});

describe("inviting into the open channel", () => {
  const WRITE = 2 ** 11;
  const channel = (o: Partial<Channel> = {}): Channel =>
    ({
      id: "c",
      name: "일반",
      kind: "text",
      is_private: false,
      my_permissions: WRITE,
      org_unit_id: null,
      membership: { muted: false },
      ...o,
    }) as unknown as Channel;
  const units: OrgUnit[] = [
    { id: "hq", name: "개발본부", position: 0, parent_id: null, leader_id: null },
    { id: "team", name: "플랫폼팀", position: 0, parent_id: "hq", leader_id: null },
    { id: "other", name: "영업팀", position: 1, parent_id: null, leader_id: null },
  ];
  const o = { members: ["a"], manageChannels: false, units };
  it.each<[string, Channel | undefined, Member, Partial<typeof o>, boolean]>([
    ["a public text channel he belongs to", channel(), person("b"), {}, true],
    ["no open channel", undefined, person("b"), {}, false],
    ["a voice channel", channel({ kind: "voice" }), person("b"), {}, false],
    ["a channel he has not joined", channel({ membership: null }), person("b"), {}, false],
    ["a channel he may not write in", channel({ my_permissions: 0 }), person("b"), {}, false],
    ["a person already in it", channel(), person("a"), {}, false],
    [
      "a unit channel, the person in a unit below",
      channel({ org_unit_id: "hq" }),
      person("b", { org_unit_id: "team" }),
      {},
      true,
    ],
    [
      "a unit channel, the person elsewhere",
      channel({ org_unit_id: "hq" }),
      person("b", { org_unit_id: "other" }),
      {},
      false,
    ],
    [
      "a unit channel, the person elsewhere, a channel manager inviting",
      channel({ org_unit_id: "hq" }),
      person("b", { org_unit_id: "other" }),
      { manageChannels: true },
      true,
    ],
  ])("%s", (_, ch, p, change, want) => {
    expect(invitable(ch, p, { ...o, ...change })).toBe(want);
  });
});

describe("where a person can be moved", () => {
  const unit = (id: string, parent: string | null, position: number): OrgUnit => ({
    id,
    name: id.toUpperCase(),
    position,
    parent_id: parent,
    leader_id: null,
  });
  it("lists every unit by its path, each after the one above it, in the units' order", () => {
    const units = [unit("a", null, 1), unit("b", "a", 2), unit("c", "a", 1), unit("d", null, 0), unit("e", "c", 0)];
    expect(unitChoices(units)).toEqual([
      { id: "d", path: "D" },
      { id: "a", path: "A" },
      { id: "c", path: "A › C" },
      { id: "e", path: "A › C › E" },
      { id: "b", path: "A › B" },
    ]);
  });
  it("takes a unit whose parent is unknown or itself as a root", () => {
    expect(unitChoices([unit("a", "gone", 0), unit("b", "b", 1)]).map((c) => c.id)).toEqual(["a", "b"]);
  });
});
