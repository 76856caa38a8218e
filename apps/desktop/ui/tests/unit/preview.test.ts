import { describe, expect, it } from "vitest";
import { cardNote, decodeText, documentKindByName, previewKind } from "../../src/conversation/preview";

describe("preview kind", () => {
  it.each([
    ["a.png", 10, "image/png", "image"],
    ["a.svg", 10, "image/svg+xml", "none"],
    ["REPORT.DOCX", 10, "", "office"],
    ["시트.xlsx", 10, "application/octet-stream", "office"],
    ["발표.ppt", 10, null, "office"],
    ["문서.hwp", 10, null, "office"],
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
    expect(["a.PDF", "b.hwpx", "c.txt"].map(documentKindByName)).toEqual(["pdf", "office", "none"]);
  });

  it("file cards say whether they preview", () => {
    expect(cardNote({ filename: "a.pdf", size: 10 }, "10B")).toBe("10B · 미리보기");
    expect(cardNote({ filename: "a.zip", size: 10 }, "10B")).toBe("10B");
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
