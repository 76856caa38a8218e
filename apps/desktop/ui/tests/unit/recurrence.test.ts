import { describe, expect, it } from "vitest";
import { expandAll, modeDays, occurrences, readMode, stepAnchor, type RecurringEvent } from "../../src/work/recurrence";

// Monday 1 June 2026, 09:00 in Seoul
const weekly: RecurringEvent = {
  id: "w",
  all_day: false,
  starts_at: "2026-06-01T00:00:00Z",
  ends_at: "2026-06-01T01:00:00Z",
  tz_offset: 540,
  recurrence: { freq: "weekly", interval: 1, by_weekday: [1, 3] },
};
const starts = (e: RecurringEvent, from: string, to: string) =>
  occurrences(e, new Date(from), new Date(to)).map((o) => o.start.toISOString());

describe("recurring event occurrences", () => {
  it.each<[string, RecurringEvent["recurrence"], string, string, string[]]>([
    [
      "weekly on Monday and Wednesday, in Seoul's wall time",
      { freq: "weekly", interval: 1, by_weekday: [3, 1] },
      "2026-06-01T00:00:00Z",
      "2026-06-11T00:00:00Z",
      ["2026-06-01T00:00:00.000Z", "2026-06-03T00:00:00.000Z", "2026-06-08T00:00:00.000Z", "2026-06-10T00:00:00.000Z"],
    ],
    [
      "every other week skips the week between",
      { freq: "weekly", interval: 2, by_weekday: [1] },
      "2026-06-01T00:00:00Z",
      "2026-06-30T00:00:00Z",
      ["2026-06-01T00:00:00.000Z", "2026-06-15T00:00:00.000Z", "2026-06-29T00:00:00.000Z"],
    ],
    [
      "a weekly rule without weekdays keeps the start's",
      { freq: "weekly", interval: 1, by_weekday: [] },
      "2026-06-01T00:00:00Z",
      "2026-06-16T00:00:00Z",
      ["2026-06-01T00:00:00.000Z", "2026-06-08T00:00:00.000Z", "2026-06-15T00:00:00.000Z"],
    ],
    [
      "weekdays before the start's in its first week are not shown",
      { freq: "weekly", interval: 1, by_weekday: [0, 1] },
      "2026-05-30T00:00:00Z",
      "2026-06-08T00:00:00Z",
      ["2026-06-01T00:00:00.000Z", "2026-06-07T00:00:00.000Z"],
    ],
    [
      "count counts from the first occurrence, not from the range",
      { freq: "daily", interval: 1, count: 5 },
      "2026-06-04T00:00:00Z",
      "2026-07-01T00:00:00Z",
      ["2026-06-04T00:00:00.000Z", "2026-06-05T00:00:00.000Z"],
    ],
    [
      "until is the last day, inclusive",
      { freq: "daily", interval: 3, until: "2026-06-07" },
      "2026-06-01T00:00:00Z",
      "2026-07-01T00:00:00Z",
      ["2026-06-01T00:00:00.000Z", "2026-06-04T00:00:00.000Z", "2026-06-07T00:00:00.000Z"],
    ],
    [
      "a monthly rule on the 1st",
      { freq: "monthly", interval: 2 },
      "2026-06-01T00:00:00Z",
      "2026-12-31T00:00:00Z",
      ["2026-06-01T00:00:00.000Z", "2026-08-01T00:00:00.000Z", "2026-10-01T00:00:00.000Z", "2026-12-01T00:00:00.000Z"],
    ],
    [
      "a range before the start has none",
      { freq: "daily", interval: 1 },
      "2026-05-01T00:00:00Z",
      "2026-06-01T00:00:00Z",
      [],
    ],
  ])("%s", (_, recurrence, from, to, want) => {
    expect(starts({ ...weekly, recurrence }, from, to)).toEqual(want);
  });

  it("skips months and years without the start's day", () => {
    const on31: RecurringEvent = {
      id: "m",
      all_day: true,
      starts_at: "2026-01-31T00:00:00Z",
      ends_at: "2026-02-01T00:00:00Z",
      recurrence: { freq: "monthly", interval: 1, count: 3 },
    };
    expect(starts(on31, "2026-01-01T00:00:00Z", "2027-01-01T00:00:00Z")).toEqual([
      "2026-01-31T00:00:00.000Z",
      "2026-03-31T00:00:00.000Z",
      "2026-05-31T00:00:00.000Z",
    ]);
    const leap = { ...on31, starts_at: "2024-02-29T00:00:00Z", ends_at: "2024-03-01T00:00:00Z" };
    expect(
      starts({ ...leap, recurrence: { freq: "yearly", interval: 1 } }, "2024-01-01T00:00:00Z", "2029-01-01T00:00:00Z"),
    ).toEqual(["2024-02-29T00:00:00.000Z", "2028-02-29T00:00:00.000Z"]);
  });

  it("keeps each occurrence's length and shows one that began before the range", () => {
    const twoDays: RecurringEvent = {
      id: "a",
      all_day: true,
      starts_at: "2026-06-01T00:00:00Z",
      ends_at: "2026-06-03T00:00:00Z",
      recurrence: { freq: "weekly", interval: 1, by_weekday: [1] },
    };
    const [o] = occurrences(twoDays, new Date("2026-06-09T00:00:00Z"), new Date("2026-06-10T00:00:00Z"));
    expect([o!.start.toISOString(), o!.end.toISOString()]).toEqual([
      "2026-06-08T00:00:00.000Z",
      "2026-06-10T00:00:00.000Z",
    ]);
  });

  it("reads a broken record leniently and bounds a rule that never ends", () => {
    expect(starts({ ...weekly, starts_at: "x" }, "2026-01-01T00:00:00Z", "2027-01-01T00:00:00Z")).toEqual([]);
    const zero = { ...weekly, recurrence: { freq: "daily" as const, interval: 0 } };
    expect(starts(zero, "2026-06-01T00:00:00Z", "2026-06-03T00:00:00Z")).toHaveLength(2);
    const old = { ...zero, starts_at: "1900-01-01T00:00:00Z", ends_at: "1900-01-01T01:00:00Z" };
    expect(starts(old, "2100-01-01T00:00:00Z", "2100-02-01T00:00:00Z")).toEqual([]);
  });

  it("merges single and recurring events by start", () => {
    const single = {
      ...weekly,
      id: "s",
      starts_at: "2026-06-02T03:00:00Z",
      ends_at: "2026-06-02T04:00:00Z",
      recurrence: null,
    };
    const all = expandAll([weekly, single], new Date("2026-06-01T00:00:00Z"), new Date("2026-06-04T00:00:00Z"));
    expect(all.map((o) => o.event.id)).toEqual(["w", "s", "w"]);
  });
});

describe("calendar modes", () => {
  const key = (d: Date) => `${d.getMonth() + 1}/${d.getDate()}`;
  it.each([
    ["month", 42, "5/31", "7/11"],
    ["week", 7, "6/14", "6/20"],
    ["day", 1, "6/17", "6/17"],
    ["list", 30, "6/1", "6/30"],
  ] as const)("%s shows %i days", (mode, n, first, last) => {
    const days = modeDays(mode, new Date(2026, 5, 17)); // a Wednesday
    expect([days.length, key(days[0]!), key(days[days.length - 1]!)]).toEqual([n, first, last]);
  });

  it.each([
    ["month", 1, "2/1"],
    ["week", 1, "2/7"],
    ["day", -1, "1/30"],
    ["list", -1, "12/1"],
  ] as const)("%s steps %i", (mode, n, want) => {
    expect(key(stepAnchor(mode, new Date(2026, 0, 31), n))).toBe(want);
  });

  it("reads an unknown stored mode as the month", () => {
    expect([readMode("week"), readMode(null), readMode("year")]).toEqual(["week", "month", "month"]);
  });
});
