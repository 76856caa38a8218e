import { describe, expect, it } from "vitest";
import type { Member } from "../../src/model/types";
import { panelPresence, pauseUntil, scheduleBody, scheduleOf, type PausePreset } from "../../src/people/userMenu";

const member = (over: Partial<Member> = {}, profile: Record<string, unknown> = {}): Member => ({
  user: { id: "u1", username: "minji", display_name: "김민지", is_bot: false },
  role_ids: [],
  online: true,
  is_disabled: false,
  ...over,
  profile: { away: false, ...profile },
});

describe("pause presets", () => {
  it.each<[string, Date, PausePreset, Date]>([
    ["a span", new Date(2026, 5, 3, 10, 0), "30m", new Date(2026, 5, 3, 10, 30)],
    ["two hours past midnight", new Date(2026, 5, 3, 23, 0), "2h", new Date(2026, 5, 4, 1, 0)],
    ["tomorrow morning", new Date(2026, 5, 3, 23, 30), "tomorrow", new Date(2026, 5, 4, 9, 0)],
    ["tomorrow across a month", new Date(2026, 5, 30, 8, 0), "tomorrow", new Date(2026, 6, 1, 9, 0)],
    // Wednesday 3 June 2026 → Monday 8 June
    ["next week from a Wednesday", new Date(2026, 5, 3, 10, 0), "nextWeek", new Date(2026, 5, 8, 9, 0)],
    ["next week from a Sunday", new Date(2026, 5, 7, 10, 0), "nextWeek", new Date(2026, 5, 8, 9, 0)],
    ["next week from a Monday is a week on", new Date(2026, 5, 8, 8, 0), "nextWeek", new Date(2026, 5, 15, 9, 0)],
  ])("%s", (_, now, preset, end) => {
    expect(pauseUntil(preset, now)).toBe(end.toISOString());
  });
});

describe("the panel's presence line", () => {
  const now = Date.parse("2026-06-03T10:00:00Z");
  it.each<[string, Member, boolean, string]>([
    ["invisible wins over all", member({}, { dnd_until: "2026-06-03T11:00:00Z" }), true, "오프라인으로 표시 중"],
    ["a running pause", member({}, { dnd_until: "2026-06-03T11:00:00Z" }), false, "알림 일시 중지됨"],
    ["an ended pause is no pause", member({}, { dnd_until: "2026-06-03T09:00:00Z" }), false, "활성"],
    ["offline", member({ online: false }), false, "오프라인"],
    ["away by hand", member({}, { away: true }), false, "자리 비움"],
    ["away by idleness", member({ auto_away: true }), false, "자리 비움"],
  ])("%s", (_, m, invisible, text) => {
    expect(panelPresence(m, invisible, now)).toBe(text);
  });
});

describe("do-not-disturb schedule", () => {
  it.each<[string, unknown, ReturnType<typeof scheduleOf>]>([
    ["a valid schedule", { start: "22:00", end: "08:00" }, { start: "22:00", end: "08:00" }],
    ["none", null, null],
    ["a bad time", { start: "25:00", end: "08:00" }, null],
    ["equal ends", { start: "08:00", end: "08:00" }, null],
  ])("reads %s", (_, s, want) => {
    expect(scheduleOf(member({}, { dnd_schedule: s }))).toEqual(want);
  });

  it("sends null when switched off and refuses equal times", () => {
    expect(scheduleBody(false, "22:00", "08:00")).toBeNull();
    expect(scheduleBody(true, "21:30", "07:00")).toEqual({ start: "21:30", end: "07:00" });
    expect(scheduleBody(true, "08:00", "08:00")).toBeInstanceOf(Error);
    expect(scheduleBody(true, "", "08:00")).toBeInstanceOf(Error);
  });
});
