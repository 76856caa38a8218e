import { describe, expect, it } from "vitest";
import {
  addFilesError,
  bodyError,
  noticeRequest,
  noticeSummary,
  removeImage,
  type NoticeFile,
} from "../../src/notices/model";
import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { NoticeBody, widthIntoTitle } from "../../src/notices/NoticeBody";
import { planSpans } from "../../src/notices/spans";
import { choose, titleOf } from "../../src/library/files";
import { UPLOAD_LIMIT } from "../../src/data/knowledge";

const ID = "0190a1b2-9000-4000-8000-00000000000a";
const OTHER = "0190a1b2-9000-4000-8000-00000000000b";

describe("notice bodies", () => {
  it.each([
    ["marks are dropped", "[](#span-2x1)굵은 [빨강](#color-d92d20) 글[](#width-50)", "굵은 빨강 글"],
    [
      "table rows become cells joined by dots",
      "일정\n| 날짜 | 장소 |\n| :--- | ---: |\n| 6/3 |  |\n| 6/4 | 본사 |",
      "일정\n날짜 · 장소\n6/3\n6/4 · 본사",
    ],
    ["a lone bar is no table", "a | b", "a | b"],
  ])("summary: %s", (_, body, want) => {
    expect(noticeSummary(body)).toBe(want);
  });

  it("allows 20,000 characters of trimmed body and refuses one more", () => {
    const exact = "  " + "가".repeat(19_999) + "😀" + "\n";
    expect(bodyError(exact)).toBeNull();
    expect(bodyError(exact.trim() + "나")).toBe("본문은 이미지 표시를 포함해 20,000자까지 입력할 수 있습니다.");
  });

  it("takes an image and its width mark out of the body, leaving others", () => {
    const body = `a ![이미지](notice:${ID})[](#width-50) b ![이미지](notice:${OTHER}) c ![이미지](notice:${ID})`;
    expect(removeImage(body, ID)).toBe(`a  b ![이미지](notice:${OTHER}) c `);
    expect(widthIntoTitle(`![이미지](notice:${ID})[](#width-75)`)).toBe(`![이미지](notice:${ID} "75%")`);
    expect(widthIntoTitle(`![이미지](notice:${ID})[](#width-30)`)).toBe(`![이미지](notice:${ID})[](#width-30)`);
  });
});

describe("notice attachments", () => {
  const file = (name: string, size: number, type = "text/plain") => new File([new Uint8Array(size)], name, { type });
  const saved = (n: number): NoticeFile[] =>
    Array.from({ length: n }, (_, i) => ({ id: `s${i}`, filename: `s${i}`, size: 1 }));

  it.each([
    ["ten are accepted", saved(9), [file("a", 1)], false, null],
    [
      "the eleventh is refused before the size test",
      saved(10),
      [file("a", 0)],
      false,
      "첨부 파일은 최대 10개까지 가능합니다.",
    ],
    ["an empty file", [], [file("a", 1), file("b", 0)], false, "빈 파일은 첨부할 수 없습니다."],
    ["the total above 20 MiB", saved(1), [file("a", 20 * 1024 * 1024)], false, "첨부 파일은 합계 20MB까지 가능합니다."],
    [
      "an inline file that is no image",
      [],
      [file("a.svg", 5, "image/svg+xml")],
      true,
      "본문에는 PNG, JPG, GIF, WebP 이미지를 넣을 수 있습니다.",
    ],
    ["an inline image", [], [file("a.webp", 5, "image/webp")], true, null],
  ])("%s", (_, current, added, inline, want) => {
    expect(addFilesError(current, added, inline)).toBe(want);
  });

  it("sends kept files by id and new ones with their bytes", async () => {
    const local = new File(["ABC"], "새.txt");
    const req = await noticeRequest(
      " 제목 ",
      " 본문 \n",
      true,
      [saved(1)[0]!, { id: ID, filename: "새.txt", size: 3, local }],
      async (b) => Buffer.from(await b.arrayBuffer()).toString("base64"),
    );
    expect(req).toEqual({
      title: "제목",
      body: "본문",
      pinned: true,
      files: [{ id: "s0" }, { id: ID, filename: "새.txt", base64: "QUJD" }],
    });
  });
});

describe("library file choice", () => {
  it("sets aside repeats, empty and oversized files with their reasons", () => {
    const a = new File(["x"], "규정.v2.doc", { lastModified: 1 });
    const same = new File(["x"], "규정.v2.doc", { lastModified: 1 });
    const big = new File([new Uint8Array(UPLOAD_LIMIT + 1)], "큰.pdf");
    const r = choose([], [a, same, new File([], "빈.txt"), big], "policy");
    expect(r.pending.map((p) => [p.title, p.category])).toEqual([["규정.v2", "policy"]]);
    expect(r.refused).toEqual([
      "규정.v2.doc · 이미 선택한 파일입니다.",
      "빈.txt · 빈 파일입니다.",
      "큰.pdf · 20MB를 초과합니다.",
    ]);
    expect(titleOf(".env")).toBe(".env");
    expect(titleOf("가".repeat(250) + ".txt")).toHaveLength(200);
  });
});

describe("merged cells", () => {
  const g = (rows: string[]) =>
    rows.map((r) =>
      r.split(" ").map((c) => ({
        empty: c === ".",
        span: /^\d+x\d+$/.test(c) ? (c.split("x").map(Number) as [number, number]) : null,
      })),
    );
  const shape = (plan: { colSpan: number; rowSpan: number; hidden: boolean }[][]) =>
    plan.map((r) => r.map((p) => (p.hidden ? "-" : `${p.colSpan}${p.rowSpan}`)).join(" "));

  it.each([
    ["a span over empty cells", ["2x2 . a", ". . b"], ["22 - 11", "- - 11"]],
    ["a span over a filled cell is ignored", ["2x1 x"], ["11 11"]],
    ["a span past the table's edge is ignored", ["a 2x1"], ["11 11"]],
    ["a span past the last row is ignored", ["1x3", "."], ["11", "11"]],
    ["a cell already covered is not spanned again", ["2x1 . .", "1x1 2x1 ."], ["21 - 11", "11 21 -"]],
    ["a span over a cell holding a mark is ignored", ["2x2 . .", ". 2x1 ."], ["11 11 11", "11 21 -"]],
    ["zero is no span", ["0x1 ."], ["11 11"]],
  ])("%s", (_, rows, want) => {
    expect(shape(planSpans(g(rows)))).toEqual(want);
  });

  it("renders spans and line breaks in cells, and a tall header cell moves every row into the body", () => {
    const html = renderToStaticMarkup(
      createElement(NoticeBody, {
        body: "| [](#span-1x2)가 | 나 |\n|---|---|\n|  | 다<br>라 |\n\n<b>굵게</b>",
        files: [],
        notice: null,
      }),
    );
    expect(html).toMatch(/<table><tbody><tr><th[^>]* rowSpan="2">가<\/th><th>나<\/th><\/tr><tr><td>다<br\/>/);
    expect(html).toMatch(/다<br\/>\s*라/);
    expect(html).not.toContain("<thead>");
    expect(html).toContain("&lt;b&gt;굵게&lt;/b&gt;");
  });
});
