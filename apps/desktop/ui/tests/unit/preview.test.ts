import { describe, expect, it } from "vitest";
import {
  cardNote,
  decodeText,
  documentKindByName,
  frameSandbox,
  officeFamily,
  officeFit,
  pdfScale,
  previewKind,
} from "../../src/model/preview";
import { BOOK_CELLS, SHEET_COLUMNS, SHEET_ROWS, shownRange, type CellRange } from "../../src/preview/sheetCap";
import { keyStep, wheelStep } from "../../src/preview/frame";
import { zipExpandedSize } from "../../src/preview/zip";
import { claimingSize, zip } from "../documents";

describe("preview kind", () => {
  it.each([
    ["a.png", 10, "image/png", "image"],
    ["a.svg", 10, "image/svg+xml", "none"],
    ["REPORT.DOCX", 10, "", "office"],
    ["시트.xlsx", 10, "application/octet-stream", "office"],
    ["옛매출.xls", 10, null, "office"],
    // old formats that no renderer here reads are not offered
    ["발표.ppt", 10, null, "none"],
    ["틀.pot", 10, null, "none"],
    ["문서.hwp", 10, null, "none"],
    ["옛문서.doc", 10, null, "none"],
    ["옛양식.dot", 10, null, "none"],
    ["a.pdf", 10, null, "pdf"],
    ["download", 10, "application/pdf", "pdf"],
    ["DATA.CSV", 10, null, "text"],
    ["page", 10, "text/html", "text"],
    ["a.zip", 10, "application/zip", "none"],
    ["edge.pdf", 20_971_520, null, "pdf"],
    ["over.pdf", 20_971_521, null, "none"],
    ["over.png", 20_971_521, "image/png", "none"],
  ])("%s (%i bytes, %s) → %s", (filename, size, content_type, want) => {
    expect(previewKind({ filename, size, content_type })).toBe(want);
  });

  it("by name alone ignores type and size", () => {
    expect(["a.PDF", "b.hwpx", "c.txt", "d.hwp", "e.doc"].map(documentKindByName)).toEqual([
      "pdf",
      "office",
      "none",
      "none",
      "none",
    ]);
  });

  it("file cards say whether they preview", () => {
    expect(cardNote({ filename: "a.pdf", size: 10 }, "10B")).toBe("10B · 미리보기");
    expect(cardNote({ filename: "a.zip", size: 10 }, "10B")).toBe("10B");
    expect(cardNote({ filename: "a.hwp", size: 10 }, "10B")).toBe("10B");
    expect(cardNote({ filename: "a.pdf", size: 30_000_000 }, "28.6MB")).toBe("28.6MB · 미리보기 한도 20MB 초과");
  });
});

describe("text decoding", () => {
  it("reads UTF-8, and Windows-949 text through the EUC-KR fallback", () => {
    expect(decodeText(new TextEncoder().encode("안녕하세요"))).toBe("안녕하세요");
    // "한글" in EUC-KR
    expect(decodeText(new Uint8Array([0xc7, 0xd1, 0xb1, 0xdb]))).toBe("한글");
  });
});

describe("office documents", () => {
  it.each([
    // name, renderer, frame sandbox, fit
    ["보고.DOCX", "word", "allow-same-origin", "width"],
    ["양식.dotm", "word", "allow-same-origin", "width"],
    ["옛문서.doc", null, "allow-same-origin", "width"],
    ["매출.xlsx", "sheet", "allow-same-origin allow-scripts", "actual"],
    ["옛매출.XLS", "sheet", "allow-same-origin allow-scripts", "actual"],
    ["틀.xltm", "sheet", "allow-same-origin allow-scripts", "actual"],
    ["발표.pptx", "slides", "allow-same-origin", "width"],
    ["쇼.ppsm", "slides", "allow-same-origin", "width"],
    ["옛발표.ppt", null, "allow-same-origin allow-scripts", "width"],
    ["옛틀.pot", null, "allow-same-origin allow-scripts", "width"],
    ["공문.hwpx", "hwpx", "allow-same-origin", "width"],
    ["공문.hwp", null, "allow-same-origin", "width"],
    ["docx.txt", null, "allow-same-origin", "width"],
  ])("%s → %s, %s, %s", (name, family, sandbox, fit) => {
    expect(officeFamily(name)).toBe(family);
    expect(frameSandbox(name)).toBe(sandbox);
    expect(officeFit(name)).toBe(fit);
  });

  it("PDF pages are drawn at the largest scale inside 2000 by 4000 pixels", () => {
    expect(pdfScale(595, 842)).toBeCloseTo(2000 / 595);
    expect(pdfScale(200, 1000)).toBe(4);
    expect(pdfScale(4000, 100)).toBe(0.5);
  });
});

describe("ZIP expanded size", () => {
  const pkg = zip({ "a.xml": "x".repeat(300), "b/c.xml": "안녕" });

  it("sums the entries' uncompressed sizes, also behind an archive comment", () => {
    expect(zipExpandedSize(pkg)).toBe(306);
    const commented = new Uint8Array(pkg.length + 5);
    commented.set(pkg);
    new DataView(commented.buffer).setUint16(pkg.length - 2, 5, true);
    expect(zipExpandedSize(commented)).toBe(306);
  });

  it("reads nothing from what is not a ZIP package, or one cut short, or one in the 64-bit form", () => {
    expect(zipExpandedSize(new Uint8Array([0xd0, 0xcf, 0x11, 0xe0]))).toBeNull();
    expect(zipExpandedSize(new Uint8Array(0))).toBeNull();
    // the end record kept, the entries it points at cut away
    expect(zipExpandedSize(pkg.slice(pkg.length - 22))).toBeNull();
    expect(zipExpandedSize(claimingSize(pkg, 0xffffffff))).toBeNull();
  });
});

describe("spreadsheet grid cap", () => {
  const range = (r0: number, c0: number, r1: number, c1: number): CellRange => ({
    s: { r: r0, c: c0 },
    e: { r: r1, c: c1 },
  });
  it.each([
    ["a small sheet whole", range(0, 0, 9, 4), BOOK_CELLS, range(0, 0, 9, 4), false],
    ["rows up to the sheet's row cap", range(0, 0, 40_000, 0), BOOK_CELLS, range(0, 0, SHEET_ROWS - 1, 0), true],
    [
      "the row cap counted from the sheet's first row",
      range(100, 0, 40_000, 0),
      BOOK_CELLS,
      range(100, 0, SHEET_ROWS - 1, 0),
      true,
    ],
    ["columns from the first used one", range(0, 3, 1, 999), BOOK_CELLS, range(0, 3, 1, 3 + SHEET_COLUMNS - 1), true],
    ["rows cut to the cells the book has left", range(4, 0, 99, 9), 205, range(4, 0, 23, 9), true],
    ["exactly the cells left", range(0, 0, 9, 9), 100, range(0, 0, 9, 9), false],
  ])("%s", (_, used, left, want, cut) => {
    expect(shownRange(used, left)).toEqual({ range: want, cut });
  });

  it("draws nothing of a sheet once the book has no full row left", () => {
    expect(shownRange(range(0, 0, 9, 9), 9)).toBeNull();
    expect(shownRange(range(0, 0, 9, 9), 0)).toBeNull();
  });
});

describe("scrolling the document frame from the page", () => {
  const view = { width: 800, height: 500 };
  it.each([
    ["pixels as they are", 0, 3, 120, { left: 3, top: 120 }],
    ["lines of 16 px", 1, 0, 3, { left: 0, top: 48 }],
    ["pages of the view's size", 2, 1, -1, { left: 800, top: -500 }],
  ])("a wheel turn in %s", (_, deltaMode, deltaX, deltaY, want) => {
    expect(wheelStep({ deltaMode, deltaX, deltaY }, view)).toEqual(want);
  });

  it.each([
    ["Space", " ", false, { left: 0, top: 450 }],
    ["Shift+Space", " ", true, { left: 0, top: -450 }],
    ["PageUp", "PageUp", false, { left: 0, top: -450 }],
    ["ArrowLeft", "ArrowLeft", false, { left: -40, top: 0 }],
    ["a letter", "a", false, null],
    ["Escape", "Escape", false, null],
  ])("%s", (_, key, shift, want) => {
    expect(keyStep(key, shift, view)).toEqual(want);
  });
});
