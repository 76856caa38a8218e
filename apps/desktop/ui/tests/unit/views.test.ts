import { describe, expect, it } from "vitest";
import type { Item } from "../../src/model/events";
import { reminderText, savedTabs } from "../../src/work/saved";
import { activityTargets, readActivity } from "../../src/work/activity";
import { initialWorkspace, reduceEvent } from "../../src/store/workspace";
import { commandCase, gatewayEvent } from "./fixtures";
import { leaveOn, readLeave } from "../../src/work/calendarLeave";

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

describe("marking the activity read", () => {
  const state = reduceEvent({ ...initialWorkspace(), phase: "app" }, gatewayEvent("ready"));
  const DM = "0190a1b2-1000-4000-8000-0000000000d1";
  const ROOT = "01973c5e-8a00-7000-8000-000000000001";
  const targets = (s: typeof state) => activityTargets(s).map((t) => t.rootId ?? t.channel.id);

  it("takes mentioned conversations, muted ones too, and unread followed threads, not channels left", () => {
    expect(targets(state)).toEqual([DM, ROOT]);
    const muted = {
      ...state,
      channels: {
        ...state.channels,
        [DM]: { ...state.channels[DM]!, membership: { ...state.channels[DM]!.membership!, muted: true } },
      },
    };
    expect(targets(muted)).toEqual([DM, ROOT]);
    const left = { ...state, channels: { ...state.channels, [DM]: { ...state.channels[DM]!, membership: null } } };
    expect(targets(left)).toEqual([ROOT]);
  });

  it("runs every target and reports the first failure's text, or nothing", async () => {
    const all = activityTargets(state);
    const seen: string[] = [];
    const failing = (t: (typeof all)[number]) => {
      seen.push(t.rootId ?? t.channel.id);
      return t.rootId ? Promise.resolve() : Promise.reject(new Error("권한이 없습니다"));
    };
    expect(await readActivity(all, failing)).toBe("활동을 읽음으로 표시하지 못했습니다. 권한이 없습니다");
    expect(seen.sort()).toEqual([DM, ROOT].sort());
    expect(await readActivity(all, () => Promise.resolve())).toBeNull();
  });
});

describe("the calendar's leave layer", () => {
  const good = { user_id: "u", name: "박준호", start_date: "2026-06-04", end_date: "2026-06-05", half: null };
  it.each<[string, unknown]>([
    ["no person", { ...good, user_id: undefined }],
    ["a date that is no date", { ...good, start_date: "6/4" }],
    ["an end before the start", { ...good, end_date: "2026-06-03" }],
    ["no record at all", null],
  ])("leaves out an entry with %s", (_, bad) => {
    expect(readLeave([bad, good])).toEqual([good]);
  });

  it("reads the recorded answer, halves included, and finds each day's leave with both ends", () => {
    const leave = readLeave(commandCase("api_call", "leave calendar").answer);
    expect(leave.map((l) => [l.name, l.half])).toEqual([
      ["박준호", null],
      ["김민지", "am"],
    ]);
    expect(["2026-06-03", "2026-06-04", "2026-06-05", "2026-06-06"].map((d) => leaveOn(leave, d).length)).toEqual([
      0, 1, 1, 0,
    ]);
    expect(readLeave([{ ...good, half: "evening" }])[0]!.half).toBeNull();
  });
});
