import { describe, expect, it } from "vitest";
import {
  formError,
  formOf,
  formPayload,
  movedPayload,
  newEventStart,
  newForm,
  reminderLabel,
  ruleText,
  withAllDay,
  withStart,
  type EventRecord,
  type FormFields,
} from "../../src/work/calendarForm";
import { changedFields, defaultCalendar, sharedWithMe, sharesChanged, type Calendar } from "../../src/work/calendars";
import { droppedStart } from "../../src/work/events";

// Monday 1 June 2026, 10:00 to 11:00 local
const base: FormFields = { ...newForm("c", new Date(2026, 5, 1, 10)), title: "회의" };
const weekly = (weekdays: number[], extra: Partial<FormFields["repeat"]> = {}): FormFields => ({
  ...base,
  repeat: { ...base.repeat, freq: "weekly", weekdays, ...extra },
});

describe("the event form's repeat checks", () => {
  it.each<[string, FormFields, boolean, string | null]>([
    ["a weekly rule without weekdays", weekly([]), false, "반복할 요일을 하나 이상 골라 주세요"],
    ["the same, editing one occurrence only", weekly([]), true, null],
    [
      "an end date before the start",
      weekly([1], { end: "date", until: "2026-05-31" }),
      false,
      "반복 종료일이 시작일보다 앞입니다",
    ],
    ["an end date on the start day", weekly([1], { end: "date", until: "2026-06-01" }), false, null],
    [
      "an end date that is no date",
      weekly([1], { end: "date", until: "2026-02-30" }),
      false,
      "날짜와 시간을 확인해 주세요",
    ],
    [
      "an end date before the start, but the rule ends by count",
      weekly([1], { end: "count", until: "2020-01-01" }),
      false,
      null,
    ],
    // the earlier checks come first
    ["no calendar and no weekday", { ...weekly([]), calendarId: "" }, false, "일정을 넣을 캘린더를 골라 주세요"],
    [
      "an end before the start and no weekday",
      { ...weekly([]), endTime: "09:00" },
      false,
      "끝나는 시간이 시작보다 뒤여야 합니다",
    ],
  ])("%s", (_, f, onlyThis, want) => {
    expect(formError(f, onlyThis)).toBe(want);
  });

  it.each<[string, FormFields["repeat"], unknown]>([
    ["no repeat", base.repeat, null],
    [
      "weekly with weekdays sorted, until a date",
      { ...base.repeat, freq: "weekly", interval: 2, weekdays: [5, 1], end: "date", until: "2026-08-30" },
      { freq: "weekly", interval: 2, by_weekday: [1, 5], until: "2026-08-30" },
    ],
    [
      "monthly by count keeps no weekdays and no date",
      { ...base.repeat, freq: "monthly", weekdays: [1], end: "count", count: 12, until: "2026-08-30" },
      { freq: "monthly", interval: 1, count: 12 },
    ],
    [
      "yearly without an end, the interval kept within 1 to 99",
      { ...base.repeat, freq: "yearly", interval: 150 },
      { freq: "yearly", interval: 99 },
    ],
  ])("sends %s", (_, repeat, want) => {
    expect(formPayload({ ...base, repeat }).recurrence).toEqual(want);
  });

  it("offers the Part's defaults for a new rule", () => {
    expect(base.repeat).toEqual({
      freq: "none",
      interval: 1,
      weekdays: [1],
      end: "none",
      until: "2026-08-30",
      count: 10,
    });
  });
});

describe("the event form's fields following each other", () => {
  it("keeps the length when the start moves, and moves a lone weekly day with it", () => {
    const f = withStart(weekly([1]), "2026-06-03", "23:30");
    expect([f.endDate, f.endTime, f.repeat.weekdays]).toEqual(["2026-06-04", "00:30", [3]]);
    // a rule on more days than the start's stays as it was
    expect(withStart(weekly([1, 4]), "2026-06-03", "10:00").repeat.weekdays).toEqual([1, 4]);
    const allDay = withStart({ ...base, allDay: true, endDate: "2026-06-03" }, "2026-06-30", base.startTime);
    expect(allDay.endDate).toBe("2026-07-02");
  });

  it("drops timed reminders for all-day events and brings 10 minutes back", () => {
    const allDay = withAllDay({ ...base, reminders: [5, 60] }, true);
    expect(allDay.reminders).toEqual([]);
    const timed = withAllDay({ ...allDay, reminders: [], endDate: "2026-05-31" }, false);
    expect([timed.reminders, timed.endDate, timed.endTime]).toEqual([[10], "2026-06-01", "10:00"]);
    expect(withAllDay({ ...allDay, reminders: [1440, 2880] }, false).reminders).toEqual([1440]);
  });

  it("starts a new event at the chosen hour, else the next hour today and 09:00 other days", () => {
    const now = new Date(2026, 5, 3, 23, 20);
    expect(newEventStart(now, new Date(2026, 5, 5), 14)).toEqual(new Date(2026, 5, 5, 14));
    expect(newEventStart(now, null, null)).toEqual(new Date(2026, 5, 3, 23));
    expect(newEventStart(new Date(2026, 5, 3, 8, 5), null, null)).toEqual(new Date(2026, 5, 3, 9));
    expect(newEventStart(now, new Date(2026, 5, 4), null)).toEqual(new Date(2026, 5, 4, 9));
  });

  it.each<[number, boolean, string]>([
    [0, false, "정시"],
    [5, false, "5분 전"],
    [60, false, "1시간 전"],
    [1440, false, "1일 전"],
    [10080, false, "1주 전"],
    [0, true, "당일 오전 9시"],
    [1440, true, "전날 오전 9시"],
    [2880, true, "2일 전 오전 9시"],
    [10080, true, "1주 전 오전 9시"],
  ])("a reminder %i minutes before (all day: %s) reads %s", (m, allDay, want) => {
    expect(reminderLabel(m, allDay)).toBe(want);
  });
});

describe("an event read back into the form", () => {
  const rec: EventRecord = {
    id: "e",
    calendar_id: "c",
    title: "워크숍",
    all_day: true,
    starts_at: "2026-06-10T00:00:00Z",
    ends_at: "2026-06-12T00:00:00Z",
    recurrence: { freq: "weekly", interval: 2, by_weekday: [3], count: 4 },
    reminders: [1440],
    attendees: [
      { user_id: "me", response: "yes" },
      { user_id: "u2", response: "pending" },
    ],
    organizer_id: "me",
  };

  it("shows an all-day event's last day and its rule, without the organiser among attendees", () => {
    const f = formOf(rec);
    expect([f.startDate, f.endDate, f.repeat.freq, f.repeat.end, f.repeat.count, f.attendeeIds]).toEqual([
      "2026-06-10",
      "2026-06-11",
      "weekly",
      "count",
      4,
      ["u2"],
    ]);
    // and sends it back as it came
    const p = formPayload(f);
    expect([p.starts_at, p.ends_at]).toEqual([rec.starts_at, rec.ends_at]);
  });

  it("moves only the start and end of a dragged event", () => {
    const p = movedPayload(rec, new Date("2026-06-17T00:00:00Z"), new Date("2026-06-19T00:00:00Z"));
    expect(p).toEqual({
      calendar_id: "c",
      title: "워크숍",
      all_day: true,
      starts_at: "2026-06-17T00:00:00Z",
      ends_at: "2026-06-19T00:00:00Z",
      tz_offset: 540,
      recurrence: { freq: "weekly", interval: 2, by_weekday: [3], count: 4 },
      reminders: [1440],
      attendee_ids: ["u2"],
    });
  });

  it("reads the rule in a line", () => {
    expect(ruleText({ freq: "weekly", interval: 2, by_weekday: [3, 1], count: 4 })).toBe("2주마다 월, 수 · 4회");
    expect(ruleText({ freq: "monthly", until: "2026-12-31" })).toBe("매월 · 2026-12-31까지");
  });
});

describe("the calendar a new event goes to", () => {
  const cals: Calendar[] = [
    { id: "shared", name: "a", owner_id: "other", role: "edit" },
    { id: "hidden", name: "b", owner_id: "me", role: "owner", hidden: true },
    { id: "mine", name: "c", owner_id: "me", role: "owner" },
  ];
  it.each<[string | null, Calendar[], string]>([
    ["shared", cals, "shared"],
    ["hidden", cals, "mine"],
    [null, cals, "mine"],
    [null, [cals[0]!, cals[1]!], "shared"],
    [null, [cals[1]!], "hidden"],
    [null, [], ""],
  ])("last %j", (last, list, want) => {
    expect(defaultCalendar(list, last, "me")).toBe(want);
  });
});

describe("where a dragged event lands", () => {
  // Wednesday 3 June 2026, 09:10 local
  const start = new Date(2026, 5, 3, 9, 10);
  const day = (d: number) => new Date(2026, 5, d);
  it.each<[string, Date, boolean, Date, Date, number | null, Date]>([
    ["down 40 px in its own column", start, false, day(3), day(3), 40, new Date(2026, 5, 3, 9, 55)],
    ["to the next day and up an hour", start, false, day(3), day(4), -60, new Date(2026, 5, 4, 8, 10)],
    ["grabbed on its second day, dropped a day later", start, false, day(4), day(5), 0, new Date(2026, 5, 4, 9, 10)],
    ["past midnight stays on the target day", start, false, day(3), day(3), 1000, new Date(2026, 5, 3, 23, 45)],
    [
      "across months in the month view, keeping the time",
      start,
      false,
      day(3),
      new Date(2026, 6, 1),
      null,
      new Date(2026, 6, 1, 9, 10),
    ],
    [
      "an all-day event by whole days",
      new Date("2026-06-03T00:00:00Z"),
      true,
      day(3),
      day(1),
      null,
      new Date("2026-06-01T00:00:00Z"),
    ],
  ])("%s", (_, s, allDay, grab, target, dy, want) => {
    expect(droppedStart(s, allDay, grab, target, dy, 60)).toEqual(want);
  });
});

describe("calendar settings", () => {
  const cal = { id: "c", name: "팀", color: "#2563eb", description: "", hidden: false, owner_id: "me" };
  it("sends only what changed, trimmed, and everything for a new calendar", () => {
    const f = { name: " 팀 ", color: "#2563eb", description: "", hidden: true };
    expect(changedFields(cal, f)).toEqual({ hidden: true });
    expect(changedFields(cal, { ...f, name: "휴가", hidden: false })).toEqual({ name: "휴가" });
    expect(changedFields(null, { ...f, description: " 설명 " })).toEqual({
      name: "팀",
      color: "#2563eb",
      description: "설명",
    });
  });

  it("compares shares by kind, target and role, in any order", () => {
    const a = { kind: "user", target_id: "u1", role: "view" };
    const b = { kind: "unit", target_id: "g1", role: "edit" };
    expect(sharesChanged([a, b], [b, a])).toBe(false);
    expect(sharesChanged([a, b], [b, { ...a, role: "edit" }])).toBe(true);
    expect(sharesChanged([a], [a, a])).toBe(true);
  });

  it("lists calendars of others by owner, then name", () => {
    const cals = [
      { id: "1", name: "나", owner_id: "x", owner_name: "하진" },
      { id: "2", name: "다", owner_id: "y", owner_name: "가람" },
      { id: "3", name: "가", owner_id: "x", owner_name: "하진" },
      { id: "4", name: "내 것", owner_id: "me" },
    ];
    expect(sharedWithMe(cals, "me").map((c) => c.id)).toEqual(["2", "3", "1"]);
  });
});
