import { describe, expect, it } from "vitest";
import { currentEntry, sidebarSections, unitsInChartOrder } from "../../src/workspace/sidebar";
import { categoryMove } from "../../src/model/channels";
import type { Channel, OrgUnit } from "../../src/model/types";

// Two root units, 본부 with 개발팀 below it; the user works in 개발팀.
const units: OrgUnit[] = [
  { id: "sales", name: "영업팀", position: 0, parent_id: null, leader_id: null },
  { id: "hq", name: "본부", position: 1, parent_id: null, leader_id: null },
  { id: "dev", name: "개발팀", position: 0, parent_id: "hq", leader_id: null },
];
const categories = [
  { id: "catB", name: "빈 분류", position: 2 },
  { id: "catA", name: "프로젝트", position: 1 },
];
const joined = {};
const ch = (
  id: string,
  kind: Channel["kind"],
  extra: Partial<Channel>,
  membership: Channel["membership"],
): Channel => ({
  id,
  kind,
  name: id,
  is_private: false,
  position: 0,
  membership,
  ...extra,
});
const channels = Object.fromEntries(
  [
    ch("devText", "text", { org_unit_id: "dev" }, joined),
    ch("salesText", "text", { org_unit_id: "sales" }, null),
    ch("hqVoice", "voice", { org_unit_id: "hq" }, null),
    ch("salesVoice", "voice", { org_unit_id: "sales" }, null),
    ch("salesVoiceJoined", "voice", { org_unit_id: "sales" }, joined),
    ch("catText2", "text", { category_id: "catA", position: 2 }, joined),
    ch("catText1", "text", { category_id: "catA", position: 1 }, joined),
    ch("catVoice", "voice", { category_id: "catA", position: 3 }, null),
    ch("catStarred", "text", { category_id: "catA" }, { starred: true }),
    ch("catNotJoined", "text", { category_id: "catA" }, null),
    ch("plainVoice", "voice", {}, null),
  ].map((c) => [c.id, c]),
);

const view = (manager: boolean, collapsed: Record<string, boolean> = {}) =>
  sidebarSections({
    channels,
    reads: { catText2: { channel_id: "catText2", last_message_id: "m2", last_read_id: "m1", mention_count: 0 } },
    sections: [],
    meId: "me",
    me: null,
    hidden: {},
    orgUnits: units,
    categories,
    myUnitId: "dev",
    manager,
    collapsed,
  }).map((s) => [s.key, s.title, s.entries.map((e) => e.channel.id)]);

describe("unit groups and categories in the sidebar", () => {
  it("lists the chart's units depth first with the user's own branch first", () => {
    expect(unitsInChartOrder(units, "dev").map((u) => u.id)).toEqual(["hq", "dev", "sales"]);
    expect(unitsInChartOrder(units, null).map((u) => u.id)).toEqual(["sales", "hq", "dev"]);
  });

  it("survives a cycle in the chart", () => {
    const loop: OrgUnit[] = [
      { id: "a", name: "가", position: 0, parent_id: "b", leader_id: null },
      { id: "b", name: "나", position: 0, parent_id: "a", leader_id: null },
    ];
    expect(unitsInChartOrder(loop, null)).toEqual([]);
  });

  const memberView = [
    ["starred", "즐겨찾기", ["catStarred"]],
    ["unit:hq", "본부", ["hqVoice"]],
    ["unit:dev", "개발팀", ["devText"]],
    ["unit:sales", "영업팀", ["salesVoiceJoined"]],
    ["cat:catA", "프로젝트", ["catText1", "catText2", "catVoice"]],
    ["channels", "채널", []],
    ["dms", "다이렉트 메시지", []],
    ["voice", "음성 채널", ["plainVoice"]],
  ];
  it.each([
    ["a member", false, memberView],
    [
      "a channel manager, who also sees the empty category",
      true,
      [...memberView.slice(0, 5), ["cat:catB", "빈 분류", []], ...memberView.slice(5)],
    ],
  ])("groups the channels for %s", (_who, manager, want) => {
    expect(view(manager)).toEqual(want);
  });

  it("keeps the unread channel of a collapsed category and drops the rest", () => {
    const cat = view(false, { "cat:catA": true }).find(([key]) => key === "cat:catA");
    expect(cat?.[2]).toEqual(["catText2"]);
  });
});

describe("the current entry", () => {
  const groups = sidebarSections({
    channels,
    reads: {},
    sections: [],
    meId: "me",
    me: null,
    hidden: {},
    orgUnits: units,
    categories,
    myUnitId: "dev",
  });
  const category = groups.find((g) => g.key === "cat:catA")!;
  // a channel with new mentions is listed at the top and again where it belongs
  const twice = [{ ...category, key: "mentions", entries: category.entries.slice(0, 1) }, ...groups];
  it.each([
    ["the open channel's entry", groups, "catText1", true, { section: "cat:catA", id: "catText1" }],
    [
      "only the first of two entries",
      twice,
      category.entries[0]!.channel.id,
      true,
      { section: "mentions", id: category.entries[0]!.channel.id },
    ],
    ["none while another view is open", groups, "catText1", false, null],
    ["none for a channel not listed", groups, "salesText", true, null],
  ])("is %s", (_, shown, activeId, channelView, want) => {
    expect(currentEntry(shown, activeId, channelView)).toEqual(want);
  });
});

describe("moving a category", () => {
  const cats = [
    { id: "a", name: "가", position: 1 },
    { id: "b", name: "나", position: 3 },
    { id: "c", name: "다", position: 3 },
    { id: "d", name: "라", position: 7 },
  ];
  it.each([
    [
      "up past a different position swaps the two",
      "b",
      -1,
      [
        { id: "b", position: 1 },
        { id: "a", position: 3 },
      ],
    ],
    [
      "down past a different position swaps the two",
      "c",
      1,
      [
        { id: "c", position: 7 },
        { id: "d", position: 3 },
      ],
    ],
    ["down past an equal position goes one step beyond", "b", 1, [{ id: "b", position: 4 }]],
    ["up past an equal position goes one step before", "c", -1, [{ id: "c", position: 2 }]],
    ["up from the top does nothing", "a", -1, []],
    ["down from the bottom does nothing", "d", 1, []],
    ["an unknown category does nothing", "zz", 1, []],
  ] as const)("%s", (_what, id, dir, want) => {
    expect(categoryMove(cats, id, dir)).toEqual(want);
  });
});
