import { describe, expect, it } from "vitest";
import type { Item } from "../../src/model/events";
import { reminderText, savedTabs } from "../../src/work/saved";

const item = (id: string, more: Record<string, unknown> = {}): Item => ({
  id,
  created_at: "2026-06-01T00:00:00Z",
  completed_at: null,
  remind_at: null,
  ...more,
});

describe("saved items", () => {
  it("split into those in progress and those completed, each newest first", () => {
    const got = savedTabs([
      item("old", { created_at: "2026-05-01T00:00:00Z" }),
      item("done", { completed_at: "2026-06-02T00:00:00Z" }),
      item("new", { created_at: "2026-06-03T00:00:00Z" }),
      item("blank", { completed_at: "" }),
    ]);
    expect(got.open.map((x) => x.id)).toEqual(["new", "blank", "old"]);
    expect(got.done.map((x) => x.id)).toEqual(["done"]);
  });

  const now = Date.parse("2026-06-02T00:00:00Z");
  it.each<[string, Item, RegExp | null]>([
    ["no reminder", item("a"), null],
    ["a reminder ahead", item("a", { remind_at: "2026-06-03T00:00:00Z" }), /^리마인더 (?!기한)/],
    ["an open item past its reminder", item("a", { remind_at: "2026-06-01T00:00:00Z" }), /^리마인더 기한 지남 · /],
    [
      "a completed item past its reminder",
      item("a", { remind_at: "2026-06-01T00:00:00Z", completed_at: "2026-06-01T01:00:00Z" }),
      /^리마인더 (?!기한)/,
    ],
  ])("reminder line: %s", (_, x, want) => {
    const got = reminderText(x, now);
    if (want === null) expect(got).toBeNull();
    else expect(got).toMatch(want);
  });
});
