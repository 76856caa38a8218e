import { describe, expect, it } from "vitest";
import { highlight, hitsOf, operatorTips, parseRecent, queryWithPeriod, withRecent } from "../../src/workspace/search";

// local noon, so that day arithmetic does not cross a date line in any time zone
const NOW = new Date(2026, 0, 5, 12).getTime();

describe("search query", () => {
  it.each([
    [null, "배포", "배포"],
    [0, "배포", "배포 after:2026-01-05"],
    [7, " 배포 ", "배포 after:2025-12-29"],
    [30, "배포", "배포 after:2025-12-06"],
    [365, "배포", "배포 after:2025-01-05"],
  ])("period %s", (period, q, want) => {
    expect(queryWithPeriod(q, period, NOW)).toBe(want);
  });

  it("the operator tips insert dates with two-digit month and day", () => {
    const tips = Object.fromEntries(operatorTips(NOW).map(([text, label]) => [label, text]));
    expect(tips["이후"]).toBe("after:2025-12-29");
    expect(tips["이전"]).toBe("before:2026-01-05");
    expect(tips["보낸 사람"]).toBe("from:@");
  });
});

describe("recent searches", () => {
  it("the newest goes first, a repeat moves up, at most 8 are kept", () => {
    const nine = ["1", "2", "3", "4", "5", "6", "7", "8"];
    expect(withRecent(nine, "new")).toEqual(["new", "1", "2", "3", "4", "5", "6", "7"]);
    expect(withRecent(["a", "b", "c"], " c ")).toEqual(["c", "a", "b"]);
    expect(withRecent(["a"], "  ")).toEqual(["a"]);
  });
  it.each([
    [null, []],
    ["nonsense", []],
    ['{"a":1}', []],
    ['["a", 3, "b"]', ["a", "b"]],
  ])("stored %s", (text, want) => {
    expect(parseRecent(text)).toEqual(want);
  });
});

describe("search answers and highlighting", () => {
  it("reads hits with or without a total", () => {
    expect(hitsOf({ messages: [1, 2], total: 40 }, "messages")).toEqual({ items: [1, 2], total: 40 });
    expect(hitsOf({ files: [1] }, "files")).toEqual({ items: [1], total: 1 });
    expect(hitsOf(null, "files")).toEqual({ items: [], total: 0 });
  });
  it("marks every word, any case, with special characters taken literally", () => {
    expect(highlight("Deploy 배포 (v2) deploy", ["deploy", "(v2)"])).toEqual([
      { text: "Deploy", hit: true },
      { text: " 배포 ", hit: false },
      { text: "(v2)", hit: true },
      { text: " ", hit: false },
      { text: "deploy", hit: true },
    ]);
    expect(highlight("abc", [])).toEqual([{ text: "abc", hit: false }]);
  });
});
