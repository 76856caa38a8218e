import { describe, expect, it } from "vitest";
import { koreanDate, localDate, localMinute, localTime } from "../../src/model/dates";

// every moment is built in the local time zone, so each line holds wherever the tests run
const at = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min);

describe("the interface's dates", () => {
  it.each([
    ["midnight", at(2027, 1, 2), "2027-01-02", "00:00", "2027-01-02T00:00", "2027. 1. 2."],
    ["the last minute of a year", at(2026, 12, 31, 23, 59), "2026-12-31", "23:59", "2026-12-31T23:59", "2026. 12. 31."],
    ["a single-digit month and day", at(2026, 3, 7, 9, 5), "2026-03-07", "09:05", "2026-03-07T09:05", "2026. 3. 7."],
    ["two-digit month and day", at(2026, 10, 15, 14, 30), "2026-10-15", "14:30", "2026-10-15T14:30", "2026. 10. 15."],
    ["a leap day at noon", at(2028, 2, 29, 12), "2028-02-29", "12:00", "2028-02-29T12:00", "2028. 2. 29."],
  ])("%s", (_, moment, date, time, minute, korean) => {
    for (const t of [moment, moment.getTime()]) {
      expect(localDate(t)).toBe(date);
      expect(localTime(t)).toBe(time);
      expect(localMinute(t)).toBe(minute);
    }
    expect(koreanDate(minute)).toBe(korean);
  });

  it("a recorded time a minute past midnight is that day, the minute before is the day before", () => {
    expect(koreanDate(localMinute(at(2027, 1, 1, 0, 0)))).toBe("2027. 1. 1.");
    expect(koreanDate(localMinute(at(2026, 12, 31, 23, 59)))).toBe("2026. 12. 31.");
  });

  it.each([
    [null, undefined, ""],
    [undefined, undefined, ""],
    ["", undefined, ""],
    ["언젠가", undefined, ""],
    ["언젠가", "언젠가", "언젠가"],
  ])("an unreadable time %j shows its stand-in", (iso, unread, want) => {
    expect(koreanDate(iso, unread)).toBe(want);
  });
});
