import { describe, expect, it } from "vitest";
import {
  dropTargetOf,
  inCategory,
  planDrop,
  shownPosition,
  type DropInput,
  type DropPlan,
} from "../../src/workspace/channelDrop";
import type { Channel } from "../../src/model/types";

const sections = [
  { id: "secA", name: "업무", position: 0 },
  { id: "secB", name: "읽을거리", position: 1 },
];
const ch = (id: string, extra: Partial<Channel> = {}, membership: Channel["membership"] = {}): Channel => ({
  id,
  kind: "text",
  name: id,
  is_private: false,
  position: 0,
  membership,
  ...extra,
});
// the category 프로젝트 holds c1, c2, c3 in that order; "gone" is a section that was deleted
const c1 = ch("c1", { category_id: "cat", position: 1 });
const c2 = ch("c2", { category_id: "cat", position: 2 });
const c3 = ch("c3", { category_id: "cat", position: 3 });
const plain = ch("plain");
const inA = ch("inA", {}, { section_id: "secA" });
const starred = ch("starred", {}, { starred: true });
const inGone = ch("inGone", {}, { section_id: "gone" });
const notJoined = ch("notJoined", {}, null);
const unitBound = ch("unitBound", { org_unit_id: "unit" });
const voice = ch("voice", { kind: "voice", position: 5 }, null);
const dm = ch("dm", { kind: "dm" });
const order = [c1, c2, c3];

type Row = [string, Partial<DropInput> & Pick<DropInput, "channel" | "target">, DropPlan | null];
const toSecB = { kind: "section", sectionId: "secB" } as const;
const home = { kind: "default" } as const;
const toCat = (anchorId?: string, after?: boolean) =>
  ({ kind: "category", categoryId: "cat", anchorId, after }) as const;

const rows: Row[] = [
  ["a plain channel into a section", { channel: plain, target: toSecB }, { membership: { section_id: "secB" } }],
  ["from one section to another", { channel: inA, target: toSecB }, { membership: { section_id: "secB" } }],
  ["onto its own section", { channel: ch("x", {}, { section_id: "secB" }), target: toSecB }, null],
  [
    "a starred, archived channel into a section leaves the star and the archive",
    { channel: starred, target: toSecB, archived: true },
    { membership: { section_id: "secB", starred: false }, unarchive: true },
  ],
  ["a channel not joined has no section", { channel: notJoined, target: toSecB }, null],
  ["a voice channel has no section", { channel: voice, target: toSecB }, null],
  ["a direct message has no section", { channel: dm, target: toSecB }, null],
  ["out of a section to the default place", { channel: inA, target: home }, { membership: { section_id: null } }],
  ["a channel already at its default place", { channel: plain, target: home }, null],
  ["a section that no longer exists counts as none", { channel: inGone, target: home }, null],
  ["a starred channel to the default place", { channel: starred, target: home }, { membership: { starred: false } }],
  ["out of the archive folder", { channel: plain, target: home, archived: true }, { unarchive: true }],
  [
    "into a category: at its end",
    { channel: plain, target: toCat(), mayPlace: true },
    { placement: { category_id: "cat", anchor_id: "c3", after: true } },
  ],
  [
    "into a category before a channel",
    { channel: plain, target: toCat("c2", false), mayPlace: true },
    { placement: { category_id: "cat", anchor_id: "c2", after: false } },
  ],
  [
    "into a category from a section: the section is left",
    { channel: inA, target: toCat("c1", true), mayPlace: true },
    { placement: { category_id: "cat", anchor_id: "c1", after: true }, membership: { section_id: null } },
  ],
  [
    "a voice channel into a category",
    { channel: voice, target: toCat(), mayPlace: true },
    { placement: { category_id: "cat", anchor_id: "c3", after: true } },
  ],
  ["into a category without the right", { channel: plain, target: toCat() }, null],
  ["a unit channel stays out of categories", { channel: unitBound, target: toCat(), mayPlace: true }, null],
  ["a direct message stays out of categories", { channel: dm, target: toCat(), mayPlace: true }, null],
  [
    "reordered inside its category",
    { channel: c1, target: toCat("c3", true), mayPlace: true },
    { placement: { category_id: "cat", anchor_id: "c3", after: true } },
  ],
  ["onto itself", { channel: c2, target: toCat("c2", true), mayPlace: true }, null],
  ["before the channel below it: the order stays", { channel: c1, target: toCat("c2", false), mayPlace: true }, null],
  ["after the channel above it: the order stays", { channel: c2, target: toCat("c1", true), mayPlace: true }, null],
  ["the last one onto its category's header", { channel: c3, target: toCat(), mayPlace: true }, null],
  [
    "the first one onto its category's header goes to the end",
    { channel: c1, target: toCat(), mayPlace: true },
    { placement: { category_id: "cat", anchor_id: "c3", after: true } },
  ],
  [
    "into an empty category",
    { channel: plain, target: { kind: "category", categoryId: "empty" }, mayPlace: true, categoryChannels: [] },
    { placement: { category_id: "empty", anchor_id: null, after: true } },
  ],
];

describe("what a drop in the sidebar changes", () => {
  it.each(rows)("%s", (_, input, plan) => {
    expect(planDrop({ sections, archived: false, mayPlace: false, categoryChannels: order, ...input })).toEqual(plan);
  });
});

describe("drop targets and category order", () => {
  it("maps sidebar sections to targets: own sections, folders but the archive, categories", () => {
    const target = (key: string, categoryId?: string) =>
      dropTargetOf({ key, title: key, entries: [], ...(categoryId ? { categoryId } : {}) }, sections);
    expect(target("secA")).toEqual({ kind: "section", sectionId: "secA" });
    expect(target("channels")).toEqual({ kind: "default" });
    expect(target("auto:frequent")).toEqual({ kind: "default" });
    expect(target("cat:cat", "cat")).toEqual({ kind: "category", categoryId: "cat" });
    for (const key of ["auto:archived", "starred", "mentions", "dms", "voice", "unit:u", "gone"])
      expect(target(key), key).toBeNull();
  });

  it("orders a category's channels by position, then name, with voice channels and without others", () => {
    const all = [c3, ch("b", { category_id: "cat", position: 1 }), c1, voice, plain, { ...dm, category_id: "cat" }];
    const byId = Object.fromEntries(all.map((c) => [c.id, c]));
    expect(inCategory(byId, "cat").map((c) => c.id)).toEqual(["b", "c1", "c3"]);
    expect(inCategory({ ...byId, voice: { ...voice, category_id: "cat" } }, "cat").map((c) => c.id)).toEqual([
      "b",
      "c1",
      "c3",
      "voice",
    ]);
  });

  it("shows a placed channel at its drop place until the server's positions arrive", () => {
    const body = (anchor_id: string | null, after: boolean) => ({ category_id: "cat", anchor_id, after });
    const placed = (id: string, b: ReturnType<typeof body>) => {
      const moved = { ...(order.find((c) => c.id === id) ?? plain), position: shownPosition(order, id, b) };
      return [...order.filter((c) => c.id !== id), moved].sort((a, z) => a.position - z.position).map((c) => c.id);
    };
    expect(placed("plain", body("c2", false))).toEqual(["c1", "plain", "c2", "c3"]);
    expect(placed("plain", body("c2", true))).toEqual(["c1", "c2", "plain", "c3"]);
    expect(placed("c3", body("c1", false))).toEqual(["c3", "c1", "c2"]);
    expect(placed("c1", body("c3", true))).toEqual(["c2", "c3", "c1"]);
    expect(shownPosition(order, "plain", body(null, true))).toBe(4);
    expect(shownPosition([], "plain", body(null, true))).toBe(0);
  });
});
