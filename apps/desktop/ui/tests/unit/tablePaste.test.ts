import { describe, expect, it } from "vitest";
import {
  BAD_SPAN,
  TOO_LARGE,
  insertTableText,
  readTsv,
  tableFromClipboard,
  writeTable,
  type Cell,
} from "../../src/model/tablePaste";
import { BODY_LIMIT } from "../../src/notices/model";

const c = (text: string, colspan = 1, rowspan = 1, align: Cell["align"] = null): Cell => ({
  text,
  colspan,
  rowspan,
  align,
});
const tsv = (text: string, limit = 4000) => tableFromClipboard({ text, html: "" }, limit);

describe("table paste conversion", () => {
  it("a 3 × 2 spreadsheet range becomes a three-row table whose first row is the header", () => {
    expect(tsv("이름\t부서\r\n김민지\t개발\r\n박준호\t기획\r\n")).toBe(
      "| 이름 | 부서 |\n| --- | --- |\n| 김민지 | 개발 |\n| 박준호 | 기획 |",
    );
  });

  it("gives nothing without a tab or a table, or for one empty cell", () => {
    expect(tsv("그냥 글")).toBeNull();
    const html = { text: "", html: "<table><tr><td></td></tr></table>" };
    expect(tableFromClipboard(html, 4000, () => [[c("")]])).toBeNull();
    expect(tableFromClipboard(html, 4000, () => [[c("a")]])).toBe("| a |\n| --- |");
  });

  it("escapes Markdown and HTML characters and turns line breaks in quoted cells into <br>", () => {
    expect(tsv('a*b|c\t"두\n줄 ""인용"""\n<x>&\t_')).toBe(
      '| a\\*b\\|c | 두<br>줄 "인용" |\n| --- | --- |\n| \\<x\\>\\& | \\_ |',
    );
  });

  it("refuses text beyond twice the limit and tables beyond the limit", () => {
    expect(() => tsv("a\t" + "x".repeat(100), 50)).toThrow(TOO_LARGE);
    expect(() => tsv("a\tb\nc\td", 10)).toThrow(TOO_LARGE);
  });

  it("takes a table of exactly a notice body's limit and refuses one character more", () => {
    // "| a | " + the cell + " |" and the separator row "\n| --- | --- |" add 22 characters
    const wide = (n: number) => tableFromClipboard({ text: "a\t" + "x".repeat(n), html: "" }, BODY_LIMIT);
    expect(wide(BODY_LIMIT - 22)).toHaveLength(BODY_LIMIT);
    expect(() => wide(BODY_LIMIT - 21)).toThrow(TOO_LARGE);
  });

  it("reads the HTML table before the plain text", () => {
    const md = tableFromClipboard({ text: "x\ty", html: "<table><tr><td>h</td></tr></table>" }, 4000, () => [
      [c("머리", 2, 1, "center")],
      [c("a"), c("b")],
    ]);
    expect(md).toBe("| [](#span-2x1)머리 |  |\n| :---: | :---: |\n| a | b |");
  });
});

describe("table writer", () => {
  it.each<[string, Cell[][], string]>([
    [
      "a cell merged over two columns",
      [
        [c("a", 2), c("b")],
        [c("1"), c("2"), c("3")],
      ],
      "| [](#span-2x1)a |  | b |\n| --- | --- | --- |\n| 1 | 2 | 3 |",
    ],
    [
      "a row span, cut at the last row",
      [[c("a", 1, 5), c("b")], [c("c")]],
      "| [](#span-1x2)a | b |\n| --- | --- |\n|  | c |",
    ],
    ["alignments from the first row", [[c("l", 1, 1, "left"), c("r", 1, 1, "right")]], "| l | r |\n| :--- | ---: |"],
    ["escaped pipes stay single", [[c("a\\|b"), c("c|d")]], "| a\\|b | c\\|d |\n| --- | --- |"],
    ["no cells", [[]], ""],
  ])("%s", (_n, rows, want) => {
    expect(writeTable(rows)).toBe(want);
  });

  it("overlapping spans and too many cells are refused", () => {
    expect(() => writeTable([[c("a"), c("b", 1, 2)], [c("c", 2)]])).toThrow(BAD_SPAN);
    expect(() => writeTable([[c("a", 3000)], [c("b")]], 5000)).toThrow(TOO_LARGE);
  });

  it("reads quoted tab-separated cells", () => {
    expect(readTsv('"a\tb"\tc').map((r) => r.map((x) => x.text))).toEqual([["a\tb", "c"]]);
  });
});

describe("inserting into a text area", () => {
  it.each([
    ["into an empty box", "", 0, 0, "T\n\n", 3],
    ["after text, replacing the selection", "앞 지울 뒤", 2, 5, "앞 \n\nT\n\n뒤", 7],
  ])("%s", (_n, value, start, end, want, caret) => {
    expect(insertTableText(value, { start, end }, "T", 4000)).toEqual({ value: want, caret });
  });

  it("refuses a result beyond the limit, with the limit in digit groups", () => {
    expect(() => insertTableText("x".repeat(3999), { start: 3999, end: 3999 }, "TT", 4000)).toThrow(
      "입력 한도 4,000자를 넘습니다. 표의 범위를 줄여 주세요.",
    );
  });
});
