import { describe, expect, it } from "vitest";
import { receiptAmount } from "../../src/approval/receipts/amount";
import { fingerprint, receiptTotals } from "../../src/approval/receipts/total";
import { detectReceipt, sampleHeight } from "../../src/approval/receipts/detect";

describe("receiptAmount", () => {
  it.each([
    ["tier 1 wins over tier 2", "합계 12,000\n결제금액 11,000", "11000"],
    ["two tier-1 amounts are ambiguous", "승인금액 11,000\n결제금액 12,000", ""],
    ["ambiguity stops before tier 2", "승인금액 11,000\n결제금액 12,000\n합계 5,000", ""],
    ["the same amount twice is one value", "결제금액 11,000\n승인금액 11,000원", "11000"],
    ["VAT lines are never used", "부가세 합계 1,000\n합계 10,000", "10000"],
    ["USD lines are never used", "TOTAL USD 12\n합계: 8,000", "8000"],
    ["keyword then the next line", "TOTAL:\n₩15,000", "15000"],
    ["full-width text is normalised", "ｔｏｔａｌ　￦１５，０００", "15000"],
    ["spaces inside a line go", "실 결 제 금 액 : 9,900 원", "9900"],
    ["trailing stars and KRW", "GRAND TOTAL KRW 23,500**", "23500"],
    ["a bad grouping is no value", "합계 1,00,000", ""],
    ["thirteen digits are too many", "합계 1234567890123", ""],
    ["zero is no amount", "합계 0", ""],
    ["subtotal lines are skipped", "소계 5,000\nSUBTOTAL 5,000", ""],
    ["nothing at all", "감사합니다", ""],
  ])("%s", (_, text, out) => {
    expect(receiptAmount(text)).toBe(out);
  });
});

const layout = (v: number) => new Uint8Array(512).fill(v);

describe("receiptTotals", () => {
  it("leaves a look-alike out of the sum until confirmed different", () => {
    const a = { id: "a", amount: "12000", layout: layout(100) };
    const b = { id: "b", amount: "12000", layout: layout(110) };
    const c = { id: "c", amount: "500", layout: layout(100) };
    expect(receiptTotals([a, b, c])).toEqual({ sum: 12500, complete: false, suspects: { b: 1 } });
    expect(receiptTotals([a, { ...b, distinctFrom: ["a"] }, c])).toEqual({ sum: 24500, complete: true, suspects: {} });
  });

  it.each([
    [
      "different photos with the same amount",
      [
        { id: "a", amount: "100", layout: layout(0) },
        { id: "b", amount: "100", layout: layout(200) },
      ],
      200,
      true,
      {},
    ],
    [
      "exactly at the look-alike bound",
      [
        { id: "a", amount: "100", layout: layout(0) },
        { id: "b", amount: "100", layout: layout(18) },
      ],
      100,
      false,
      { b: 1 },
    ],
    [
      "a missing amount",
      [
        { id: "a", amount: "", layout: layout(0) },
        { id: "b", amount: "100", layout: layout(0) },
      ],
      100,
      false,
      {},
    ],
    ["an amount of 0", [{ id: "a", amount: "0", layout: layout(0) }], 0, false, {}],
    ["an empty list", [], 0, true, {}],
  ])("%s", (_, items, sum, complete, suspects) => {
    expect(receiptTotals(items)).toEqual({ sum, complete, suspects });
  });

  it("fingerprints centre the green channel on 128 and clamp", () => {
    const rgba = new Uint8Array(512 * 4);
    for (let i = 0; i < 512; i++) rgba[i * 4 + 1] = i < 256 ? 0 : 255;
    const fp = fingerprint(rgba);
    expect(fp[0]).toBe(1); // 0 - 127.5 + 128, rounded
    expect(fp[511]).toBe(255);
    expect(fingerprint(new Uint8Array(512 * 4).fill(77))[3]).toBe(128);
  });
});

describe("receipt box detection", () => {
  /** A dark frame with a bright receipt at [x0, x1) × [y0, y1) carrying text lines every 6 rows. */
  function frame(w: number, h: number, box: [number, number, number, number] | null, text = true, bg = 40) {
    const g = new Uint8Array(w * h).fill(bg);
    if (box) {
      const [x0, y0, x1, y1] = box;
      for (let y = y0; y < y1; y++)
        for (let x = x0; x < x1; x++)
          g[y * w + x] = text && y > y0 + 4 && y < y1 - 4 && y % 6 === 0 && x % 3 !== 0 ? 60 : 230;
    }
    return g;
  }

  it("finds a receipt with text on a dark table", () => {
    const box = detectReceipt(frame(128, 96, [30, 10, 90, 86]), 128, 96);
    expect(box).not.toBeNull();
    expect(box!.left).toBeCloseTo(30 / 128);
    expect(box!.right).toBeCloseTo(90 / 128);
    expect(box!.top).toBeCloseTo(10 / 96);
    expect(box!.bottom).toBeCloseTo(86 / 96);
  });

  it.each([
    ["an empty table", null as never],
    ["a blank sheet without text", [30, 10, 90, 86], false],
    ["a box touching the edge", [0, 10, 90, 86]],
    ["a narrow strip", [60, 10, 80, 86]],
    ["a low box", [30, 30, 90, 60]],
  ])("no box for %s", (_, box, text = true) => {
    expect(detectReceipt(frame(128, 96, box as never, text), 128, 96)).toBeNull();
  });

  it("no box on a bright background", () => {
    expect(detectReceipt(frame(128, 96, [30, 10, 90, 86], true, 220), 128, 96)).toBeNull();
  });

  it("samples at 128 px with at least 48 rows", () => {
    expect(sampleHeight(2400, 1800)).toBe(96);
    expect(sampleHeight(1920, 400)).toBe(48);
  });
});
