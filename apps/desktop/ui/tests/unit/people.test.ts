import { describe, expect, it } from "vitest";
import { changedFields, expiresAt, statusAction } from "../../src/people/status";
import { buildChart, isOpen, openedOn, searchChart } from "../../src/model/chart";
import type { Member, OrgUnit } from "../../src/model/types";

describe("status", () => {
  // a Wednesday, local time
  const now = new Date(2026, 5, 3, 10, 0, 0);

  it.each([
    ["never", null],
    ["30m", new Date(2026, 5, 3, 10, 30).toISOString()],
    ["4h", new Date(2026, 5, 3, 14, 0).toISOString()],
    ["today", new Date(2026, 5, 3, 23, 59).toISOString()],
    ["week", new Date(2026, 5, 7, 23, 59).toISOString()],
  ] as const)("%s expires at %s", (e, want) => {
    expect(expiresAt(e, now)).toBe(want);
  });

  it("on a Sunday, this week ends tonight", () => {
    expect(expiresAt("week", new Date(2026, 5, 7, 9))).toBe(new Date(2026, 5, 7, 23, 59).toISOString());
  });

  it.each([
    ["text", "💬", " 외근 ", false, { kind: "set", status: { emoji: "💬", text: "외근", expires_at: null } }],
    ["emoji only", "🌴", "", false, { kind: "set", status: { emoji: "🌴", text: "", expires_at: null } }],
    ["nothing, nothing before", "💬", "  ", false, { kind: "close" }],
    ["nothing over a status", "💬", "", true, { kind: "clear" }],
  ])("saving %s", (_, emoji, text, had, want) => {
    expect(statusAction(emoji, text, "never", had, now)).toEqual(want);
  });

  it("sends only changed fields, an emptied field as empty", () => {
    expect(changedFields({ a: "x", b: "y", c: "" }, { a: "x", b: "", c: "" })).toEqual({ b: "" });
  });
});

describe("chart tree", () => {
  const unit = (id: string, name: string, parent: string | null, position = 0): OrgUnit => ({
    id,
    name,
    position,
    parent_id: parent,
    leader_id: null,
  });
  const member = (
    id: string,
    unitId: string | null,
    extra: Partial<Member["profile"]> = {},
    disabled = false,
  ): Member => ({
    user: { id, username: id, display_name: id, is_bot: false },
    role_ids: [],
    online: false,
    is_disabled: disabled,
    profile: { away: false, org_unit_id: unitId, ...extra },
  });
  const units = [
    unit("hq", "본사", null),
    unit("b", "B팀", "hq", 0),
    unit("a", "A팀", "hq", 1),
    unit("loop", "순환", "loop"),
  ];
  const members = [
    member("가", "a"),
    member("나", "b"),
    member("다", "a", {}, true),
    member("라", null, { phone: "+82 10-1234-5678" }),
  ];

  it("puts the user's own branch first, counts sub-units and leaves out disabled members", () => {
    const c = buildChart(units, members, "a");
    expect(c.children.get("hq")!.map((u) => u.id)).toEqual(["a", "b"]);
    expect(c.counts.get("hq")).toBe(2);
    expect(c.members.get(null)!.map((m) => m.user.id)).toEqual(["라"]);
    expect([isOpen(c, {}, "hq"), isOpen(c, {}, "b"), isOpen(c, { hq: false }, "hq")]).toEqual([true, false, false]);
  });

  it("opens a unit with the units above it, keeping the rest, and ends at a cycle", () => {
    const c = buildChart(units, members, null);
    expect(openedOn(c, { hq: false, a: false, b: false }, "a")).toEqual({ hq: true, a: true, b: false });
    expect(openedOn(c, {}, "loop")).toEqual({ loop: true });
    expect(openedOn(c, { b: true }, "gone")).toEqual({ b: true });
  });

  it("finds people by name, unit path and phone digits", () => {
    const byId = new Map(units.map((u) => [u.id, u]));
    expect(searchChart(members, byId, "A팀").map((m) => m.user.id)).toEqual(["가"]);
    expect(searchChart(members, byId, "1012345").map((m) => m.user.id)).toEqual(["라"]);
    expect(searchChart(members, byId, "(10) 1234").map((m) => m.user.id)).toEqual(["라"]);
    expect(searchChart(members, byId, "없는")).toEqual([]);
  });
});

describe("photo crop", () => {
  it("keeps the square covered, turns the offset and scales it with the zoom", async () => {
    const { clampCrop, turned, zoomed, drawnSize, photoError } = await import("../../src/people/crop");
    // 640 × 320: scaled to 640 × 320 at zoom 1, so it may move 160 px sideways and not at all up or down
    expect(drawnSize(640, 320, { zoom: 1, turns: 0, x: 0, y: 0 })).toEqual({ w: 640, h: 320 });
    expect(clampCrop(640, 320, { zoom: 1, turns: 0, x: 500, y: -40 })).toEqual({ zoom: 1, turns: 0, x: 160, y: 0 });
    expect(turned(640, 320, { zoom: 1, turns: 0, x: 100, y: 0 })).toEqual({ zoom: 1, turns: 1, x: 0, y: 100 });
    expect(turned(640, 320, { zoom: 1, turns: 3, x: 0, y: 0 }).turns).toBe(0);
    expect(zoomed(640, 320, { zoom: 1, turns: 0, x: 100, y: 0 }, 2)).toEqual({ zoom: 2, turns: 0, x: 200, y: 0 });
    expect(photoError(new File(["x"], "a.gif", { type: "image/gif" }))).toBe(
      "JPG, PNG 또는 WebP 사진을 선택해 주세요.",
    );
    expect(photoError(new File([new Uint8Array(15 * 1024 * 1024 + 1)], "a.png", { type: "image/png" }))).toBe(
      "15MB 이하의 사진을 선택해 주세요.",
    );
  });
});
