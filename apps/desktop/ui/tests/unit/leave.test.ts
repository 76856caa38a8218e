import { describe, expect, it } from "vitest";
import {
  bulkEligible,
  days,
  grantRefusal,
  printRefusal,
  reviewBulk,
  type Balance,
} from "../../src/approval/leave/rules";

const bal = (over: Partial<Balance> = {}): Balance => ({
  employee: "e1",
  name: "김민지",
  hire_date: "2024-03-01",
  start: "2026-03-01",
  end: "2027-02-28",
  months: 22,
  allowance: 30,
  used: 6,
  reserved: 2,
  sick: 0,
  other: 0,
  suggested: 32,
  ...over,
});

describe("leave grants", () => {
  it.each([
    ["16", "정기 부여", null],
    ["4", "정기 부여", null],
    ["3.5", "정기 부여", "사용 및 결재 중인 일수보다 적게 부여할 수 없습니다."],
    ["366", "정기 부여", null],
    ["366.5", "정기 부여", "0일부터 366일까지 0.5일 단위로 입력하세요."],
    ["0.3", "정기 부여", "0일부터 366일까지 0.5일 단위로 입력하세요."],
    ["", "정기 부여", "0일부터 366일까지 0.5일 단위로 입력하세요."],
    ["-1", "정기 부여", "0일부터 366일까지 0.5일 단위로 입력하세요."],
    ["15", "정기 부여", "현재 부여 일수와 같습니다."],
    ["16", "  ", "부여·조정 사유를 입력하세요."],
  ])("%j days with reason %j", (amount, reason, out) => {
    expect(grantRefusal(bal(), amount, reason)).toBe(out);
  });

  it("shows half days as days", () => {
    expect(days(31)).toBe("15.5일");
    expect(days(0)).toBe("0일");
  });

  it.each([
    ["2026-12-31", 2026, true],
    ["2027-01-01", 2026, false],
    [null, 2026, false],
  ])("hired %s can join the %d bulk grant: %s", (hire, year, ok) => {
    expect(bulkEligible({ hire_date: hire }, year)).toBe(ok);
  });

  it("a bulk review keeps changed rows, marks invalid ones and counts decreases", () => {
    const rows = [
      bal({ employee: "a", allowance: 30 }),
      bal({ employee: "b", allowance: 30 }),
      bal({ employee: "c", allowance: 30 }),
      bal({ employee: "d", allowance: 0 }),
      bal({ employee: "e", allowance: 10 }),
    ];
    const r = reviewBulk(rows, { a: "15", b: "14", c: "12", d: "16", e: "3" });
    expect(r.items).toEqual([
      { employee: "b", hire_date: "2024-03-01", previous: 30, allowance: 28 },
      { employee: "c", hire_date: "2024-03-01", previous: 30, allowance: 24 },
      { employee: "d", hire_date: "2024-03-01", previous: 0, allowance: 32 },
    ]);
    expect(r.decreases).toBe(2);
    expect(r.invalid).toEqual(["e"]);
    expect(reviewBulk(rows.slice(0, 1), { a: "15" }).items).toEqual([]);
  });

  it("the print form refuses an end before the start", () => {
    expect(printRefusal("2026-03-01", "2026-02-28")).toBe("신청 종료일은 시작일보다 빠를 수 없습니다.");
    expect(printRefusal("2026-03-01", "2026-03-01")).toBeNull();
    expect(printRefusal("", "2026-03-01")).toBeNull();
  });
});
