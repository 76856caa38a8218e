// Channel creation's rules (the request, the private choice, units and their scope), the
// sidebar group menus' items, the category requests and the channel manager's move.
import { describe, expect, it } from "vitest";
import {
  choosableUnits,
  choosesPeople,
  creationFields,
  defaultUnit,
  privacyChoice,
  scopeLine,
  unitPeople,
  type CreationForm,
} from "../../src/channels/create";
import { channelsMenu, groupMenu } from "../../src/channels/menus";
import { saveCategoryOverwrite } from "../../src/channels/categories";
import { affected, NEW_SECTION, type Row } from "../../src/channels/manager";
import { combine, flag } from "../../src/model/permissions";
import { installTransport } from "../../src/contract/bridge";
import type { Member, OrgUnit } from "../../src/model/types";
import { FakeTransport } from "./fake";

const id = (n: number) => `0190a1b2-0000-4000-8000-${String(n).padStart(12, "0")}`;
const ME = id(1);
const PLATFORM = id(100);
const BACKEND = id(101);
const DESIGN = id(102);
const units: OrgUnit[] = [
  { id: PLATFORM, name: "플랫폼팀", position: 0, parent_id: null, leader_id: ME },
  { id: BACKEND, name: "백엔드파트", position: 0, parent_id: PLATFORM, leader_id: id(3) },
  { id: DESIGN, name: "디자인", position: 1, parent_id: null, leader_id: id(4) },
];
const member = (n: number, unit: string | null, extra: Partial<Member> = {}): Member => ({
  user: { id: id(n), username: `u${n}`, display_name: `사람${n}`, avatar_url: null, is_bot: false },
  role_ids: [],
  online: false,
  is_disabled: false,
  profile: { org_unit_id: unit, away: false },
  ...extra,
});
const members: Member[] = [
  member(1, PLATFORM),
  member(2, PLATFORM),
  member(3, DESIGN), // leads 백엔드파트 but sits in 디자인
  member(5, BACKEND),
  member(6, BACKEND, { is_disabled: true }),
  member(7, DESIGN),
];

const form = (f: Partial<CreationForm>): CreationForm => ({
  kind: "text",
  name: " 개발 ",
  topic: "",
  isPrivate: false,
  unitId: null,
  autoJoin: false,
  categoryId: null,
  voiceApproval: false,
  voiceExempt: [id(9)],
  muteOnJoin: false,
  micApproval: false,
  ...f,
});
const ADMISSION_OFF = { voice_approval: false, voice_exempt: [], voice_mute_on_join: false, voice_mic_approval: false };

describe("the creation request", () => {
  it.each<[string, Partial<CreationForm>, Record<string, unknown>]>([
    [
      "a public text channel: no topic when empty, no unit, no category",
      {},
      { name: "개발", kind: "text", is_private: false, auto_join: false, ...ADMISSION_OFF },
    ],
    [
      "a private voice channel placed in a category, with its admission settings and exempt people",
      { kind: "voice", topic: " 회의 ", isPrivate: true, categoryId: id(50), voiceApproval: true, micApproval: true },
      {
        name: "개발",
        kind: "voice",
        topic: "회의",
        is_private: true,
        auto_join: false,
        voice_approval: true,
        voice_exempt: [id(9)],
        voice_mute_on_join: false,
        voice_mic_approval: true,
        category_id: id(50),
      },
    ],
    [
      "a unit channel is never private, joins no category and carries its automatic joining",
      { unitId: PLATFORM, isPrivate: true, categoryId: id(50), autoJoin: true, muteOnJoin: true },
      {
        name: "개발",
        kind: "text",
        is_private: false,
        org_unit_id: PLATFORM,
        auto_join: true,
        ...ADMISSION_OFF,
        voice_mute_on_join: true,
      },
    ],
    [
      "automatic joining outside a unit is not sent as on",
      { autoJoin: true },
      { name: "개발", kind: "text", is_private: false, auto_join: false, ...ADMISSION_OFF },
    ],
  ])("%s", (_, f, want) => {
    expect(creationFields(form(f))).toEqual(want);
  });

  it.each<[string, Parameters<typeof choosesPeople>[0], boolean]>([
    ["public text", { kind: "text", isPrivate: false, autoJoin: false, inUnit: false }, true],
    ["public voice", { kind: "voice", isPrivate: false, autoJoin: false, inUnit: false }, false],
    ["private voice", { kind: "voice", isPrivate: true, autoJoin: false, inUnit: false }, true],
    ["unit text", { kind: "text", isPrivate: false, autoJoin: false, inUnit: true }, true],
    ["unit text joined by all", { kind: "text", isPrivate: false, autoJoin: true, inUnit: true }, false],
    ["unit voice", { kind: "voice", isPrivate: true, autoJoin: false, inUnit: true }, false],
  ])("people are chosen for %s: %s", (_, f, want) => {
    expect(choosesPeople(f)).toBe(want);
  });
});

describe("the private choice", () => {
  it.each<[string, bigint, "text" | "voice", ReturnType<typeof privacyChoice>]>([
    [
      "both rights",
      combine("CREATE_CHANNELS", "CREATE_PRIVATE_CHANNELS"),
      "text",
      { initial: false, free: true, hint: null },
    ],
    ["an administrator", flag("ADMINISTRATOR"), "voice", { initial: false, free: true, hint: null }],
    ["private only", flag("CREATE_PRIVATE_CHANNELS"), "text", { initial: true, free: false, hint: "onlyPrivate" }],
    ["public only", flag("CREATE_CHANNELS"), "text", { initial: false, free: false, hint: "onlyPublic" }],
    // a private text right does not make a private voice channel
    [
      "voice with the text right",
      combine("CREATE_CHANNELS", "CREATE_PRIVATE_CHANNELS"),
      "voice",
      { initial: false, free: false, hint: "onlyPublic" },
    ],
    ["private voice only", flag("CREATE_PRIVATE_VOICE"), "voice", { initial: true, free: false, hint: "onlyPrivate" }],
  ])("%s", (_, perms, kind, want) => {
    expect(privacyChoice(perms, kind)).toEqual(want);
  });
});

describe("units of unit channels", () => {
  it("offers a leader the units he leads and a channel manager every unit", () => {
    expect(choosableUnits(units, ME, false).map((u) => u.id)).toEqual([PLATFORM]);
    expect(choosableUnits(units, id(7), false)).toEqual([]);
    expect(choosableUnits(units, id(7), true)).toHaveLength(3);
  });

  it.each<[string, OrgUnit[], string | null, string | null, string | null]>([
    ["the unit it was opened for", units, DESIGN, PLATFORM, DESIGN],
    ["the user's own when the opened one may not be chosen", [units[0]!, units[1]!], DESIGN, BACKEND, BACKEND],
    ["the only one that may be chosen", [units[1]!], null, PLATFORM, BACKEND],
    ["none among several", [units[1]!, units[2]!], null, PLATFORM, null],
  ])("starts with %s", (_, choosable, opened, mine, want) => {
    expect(defaultUnit(choosable, opened, mine)).toBe(want);
  });

  it("counts the unit's active members below it and their leaders, and says so in the scope line", () => {
    // 플랫폼팀: 1, 2; 백엔드파트: 5 (6 is disabled) and its leader 3
    expect([...unitPeople(units, members, PLATFORM)].sort()).toEqual([id(1), id(2), id(3), id(5)]);
    expect(scopeLine(units, members, PLATFORM)).toBe(
      "플랫폼팀과 하위 부서 사람만 볼 수 있습니다 (현재 4명). 다른 부서에는 보이지 않습니다.",
    );
    expect(scopeLine(units, members, DESIGN)).toBe(
      "디자인 사람만 볼 수 있습니다 (현재 3명). 다른 부서에는 보이지 않습니다.",
    );
    const vowel = units.map((u) => (u.id === PLATFORM ? { ...u, name: "개발 파트" } : u));
    expect(scopeLine(vowel, members, PLATFORM)).toMatch(/^개발 파트와 하위 부서 /);
  });
});

describe("group menus", () => {
  const viewer = (perms: bigint, meId = ME) => ({ perms, meId, units });
  const MANAGER = flag("MANAGE_CHANNELS");

  it.each<[string, Parameters<typeof groupMenu>[0], bigint, string, string[]]>([
    ["the leader of a unit", { kind: "unit", unitId: PLATFORM }, 0n, ME, ["addToUnit", "addVoiceToUnit", "browse"]],
    ["a member who leads another unit", { kind: "unit", unitId: DESIGN }, 0n, ME, ["browse"]],
    ["a channel manager", { kind: "unit", unitId: DESIGN }, MANAGER, id(7), ["addToUnit", "addVoiceToUnit", "browse"]],
    ["a member, for a category", { kind: "category", first: true, last: true }, flag("CREATE_CHANNELS"), ME, []],
    [
      "a manager, for a middle category",
      { kind: "category", first: false, last: false },
      MANAGER,
      ME,
      [
        "create",
        "createVoice",
        "categorySettings",
        "categoryPermissions",
        "up",
        "down",
        "newCategory",
        "deleteCategory",
      ],
    ],
    [
      "an administrator, for the only category",
      { kind: "category", first: true, last: true },
      flag("ADMINISTRATOR"),
      ME,
      ["create", "createVoice", "categorySettings", "categoryPermissions", "newCategory", "deleteCategory"],
    ],
    ["someone who may create voice channels", { kind: "voice" }, flag("CREATE_PRIVATE_VOICE"), ME, ["createVoice"]],
    ["someone who may create only text channels", { kind: "voice" }, flag("CREATE_PRIVATE_CHANNELS"), ME, []],
  ])("%s", (_, group, perms, meId, want) => {
    expect(groupMenu(group, viewer(perms, meId))).toEqual(want);
  });

  it.each<[string, bigint, string, string[]]>([
    ["a leader without creation rights", 0n, ME, ["createGroup", "browse", "manager", "newSection"]],
    ["a member who may create channels", flag("CREATE_CHANNELS"), id(7), ["create", "browse", "manager", "newSection"]],
    [
      "a channel manager",
      combine("MANAGE_CHANNELS", "CREATE_CHANNELS"),
      id(7),
      ["create", "createGroup", "browse", "manager", "newSection", "newCategory"],
    ],
  ])("the channel folder's menu for %s", (_, perms, meId, want) => {
    expect(channelsMenu(viewer(perms, meId), false)).toEqual(want);
  });
});

describe("category overwrites", () => {
  const CAT = id(60);
  const ROLE = id(61);

  it("puts the allow and deny sets with their high bits, and removes an overwrite left empty", async () => {
    const t = new FakeTransport().on("api_call", () => ({ ok: null }));
    installTransport(t);
    const bits = { allow: flag("USE_MCP") | flag("VIEW_CHANNEL"), deny: flag("CREATE_APPS") };
    expect(await saveCategoryOverwrite(CAT, "role", ROLE, bits)).toEqual({
      kind: "role",
      target_id: ROLE,
      allow: 2 ** 33 + 2 ** 10,
      deny: 2 ** 34,
    });
    expect(await saveCategoryOverwrite(CAT, "user", ME, { allow: 0n, deny: 0n })).toBeNull();
    expect([0, 1].map((i) => t.args("api_call", i))).toEqual([
      {
        method: "PUT",
        path: `/categories/${CAT}/overwrites/role/${ROLE}`,
        query: null,
        body: { allow: 2 ** 33 + 2 ** 10, deny: 2 ** 34 },
      },
      { method: "DELETE", path: `/categories/${CAT}/overwrites/user/${ME}`, query: null, body: null },
    ]);
  });
});

describe("moving channels to a section", () => {
  const S1 = id(70);
  const row = (n: number, sectionId: string | null, extra: Partial<Row> = {}) =>
    ({
      channel: { id: id(n), name: `c${n}` },
      sectionId,
      starred: false,
      archived: false,
      muted: false,
      ...extra,
    }) as Row;
  const rows = [row(1, null), row(2, S1), row(3, S1, { starred: true }), row(4, S1, { archived: true }), row(5, null)];
  const names = (r: Row[]) => r.map((x) => x.channel.name);

  it.each<[string, string | null, string[]]>([
    ["to a section: those elsewhere, and those there but starred or archived", S1, ["c1", "c3", "c4", "c5"]],
    ["to the default place: those in a section", null, ["c2", "c3", "c4"]],
    ["to a new section: all of them", NEW_SECTION, ["c1", "c2", "c3", "c4", "c5"]],
  ])("%s", (_, to, want) => {
    expect(names(affected(rows, "move", to))).toEqual(want);
  });
});
