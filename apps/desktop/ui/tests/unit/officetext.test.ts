import { afterEach, describe, expect, it, vi } from "vitest";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import * as XLSX from "@e965/xlsx";
import * as CFB from "cfb";
import { extractText, TEXT_LIMIT } from "../../src/officetext/extract";
import { plainWordText } from "../../src/officetext/doc";
import { extractLegacyText, uploadKnowledgeFile, UPLOAD_LIMIT, type WorkerLike } from "../../src/data/knowledge";
import { FakeTransport } from "./fake";
import { installTransport } from "../../src/contract/bridge";

const FIXTURES = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../fixtures/officetext");
const fixture = (name: string) => new Uint8Array(fs.readFileSync(path.join(FIXTURES, name)));

function workbook(sheets: Record<string, unknown[][]>): Uint8Array {
  const book = XLSX.utils.book_new();
  for (const [name, rows] of Object.entries(sheets))
    XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(rows), name);
  return new Uint8Array(XLSX.write(book, { type: "array", bookType: "biff8" }) as ArrayBuffer);
}

/** A fixture presentation whose Current User stream names another offset for the last save. */
function withCurrentEdit(name: string, offset: number): Uint8Array {
  const cfb = CFB.read(fixture(name), { type: "array" });
  const user = CFB.find(cfb, "Current User")!;
  const content = Uint8Array.from(user.content);
  new DataView(content.buffer).setUint32(16, offset, true);
  user.content = content;
  return new Uint8Array(CFB.write(cfb, { type: "array" }) as number[]);
}

describe("old office text", () => {
  it("reads a Word document's pieces, tables and fields, and nothing past the main text", () => {
    const text = extractText("보고서.doc", fixture("sample.doc"));
    expect(text).toBe("Quarterly report\nPlain line\nsecond\n이름\t부서\n김하나\t영업\n링크 끝");
    expect(extractText("보고서.DOC", fixture("sample.doc"))).toBe(text);
  });

  it("keeps a table cell of several paragraphs in its row, its paragraphs joined by a blank", () => {
    // the paragraph properties mark the table's paragraphs; those before and after stay lines
    expect(extractText("표.doc", fixture("cells.doc"))).toBe("앞 문단\n첫 줄 둘째 줄\t옆 칸\n뒤 문단");
  });

  it("reads the slides of a presentation, leaving out masters and notes", () => {
    expect(extractText("발표.ppt", fixture("sample.ppt"))).toBe(
      "분기 실적\nRevenue up\nCosts down\n텍스트 상자\n\n둘째 슬라이드",
    );
  });

  it("reads word-art text after the text of its shape", () => {
    expect(extractText("장식.ppt", fixture("wordart.ppt"))).toBe("워드아트 제목\n상자 글\n장식 글자");
  });

  it("orders slides by the slide list and finds each through the newest save's persist directory", () => {
    // the stream holds the second slide first and a superseded copy of the edited first slide
    expect(extractText("발표.PPT", fixture("reordered.ppt"))).toBe("첫째 제목\n새 상자\n\n둘째 제목\n둘째 상자");
  });

  it("reads each sheet as its name and tab-separated rows, without blank rows", () => {
    const bytes = workbook({ 매출: [["월", "금액"], [], ["1월", 1200]], 비용: [["항목"], ["출장"]] });
    expect(extractText("장부.XLS", bytes)).toBe("매출\n월\t금액\n1월\t1200\n\n비용\n항목\n출장");
  });

  // writing and reading large workbooks takes seconds on a loaded machine; the bounds are room, not goals
  it("keeps the first 30,000 rows of a sheet", { timeout: 60_000 }, () => {
    const rows = Array.from({ length: 40_000 }, (_, i) => [i + 1]);
    const lines = extractText("big.xls", workbook({ S: rows }))!.split("\n");
    expect(lines.length).toBe(1 + 30_000);
    expect(lines.at(-1)).toBe("30000");
  });

  it("removes NUL characters, trims and cuts the text", { timeout: 60_000 }, () => {
    const rows = Array.from({ length: 1600 }, () => ["가".repeat(200)]);
    const text = extractText("x.xls", workbook({ [" A"]: [["\0값\0"]], B: rows }))!;
    expect(text.startsWith("A\n값\n\nB\n")).toBe(true);
    expect(text).toHaveLength(TEXT_LIMIT);
    expect(text.includes("\0")).toBe(false);
  });

  it.each([
    ["a truncated Word file", "x.doc", fixture("sample.doc").subarray(0, 700)],
    ["a presentation given as a Word file", "x.doc", fixture("sample.ppt")],
    ["random bytes as a presentation", "x.ppt", new Uint8Array(600).fill(7)],
    ["a presentation whose last save points past its stream", "x.ppt", withCurrentEdit("sample.ppt", 1 << 20)],
    ["a presentation whose last save points inside a record", "x.ppt", withCurrentEdit("sample.ppt", 8)],
  ])("gives null for %s", (_, name, bytes) => {
    expect(extractText(name, bytes)).toBeNull();
  });

  it.each([
    ["cells and row ends", "a\x07b\x07\x07c\x07d\x07\x07", "a\tb\nc\td\n"],
    ["a field shows its result only", "x\x13 PAGE \x141\x15y", "x1y"],
    ["a nested field", "\x13 IF \x13 PAGE \x142\x15 \x14참\x15", "참"],
    ["breaks and hyphens", "a\x0bb\x0cc\x1ed\x01", "a\nb\nc-d"],
  ])("turns Word marks into text: %s", (_, raw, want) => {
    expect(plainWordText(raw)).toBe(want);
  });

  it.each([
    ["a cell of two paragraphs", "a\rb\x07c\x07\x07", [1], "a b\tc\n"],
    ["a paragraph before the table", "p\ra\x07b\x07\x07", [], "p\na\tb\n"],
    ["a later cell of three paragraphs", "a\x07b\rc\rd\x07\x07", [3, 5], "a\tb c d\n"],
  ])("joins the paragraphs of one cell: %s", (_, raw, marks, want) => {
    expect(plainWordText(raw, new Set(marks))).toBe(want);
  });
});

class FakeWorker implements WorkerLike {
  onmessage: ((e: MessageEvent<unknown>) => void) | null = null;
  onerror: ((e: ErrorEvent) => void) | null = null;
  posted: unknown[] = [];
  terminated = 0;
  postMessage(m: unknown) {
    this.posted.push(m);
  }
  terminate() {
    this.terminated++;
  }
  answer(data: unknown) {
    this.onmessage?.({ data } as MessageEvent<unknown>);
  }
}

describe("extraction worker", () => {
  afterEach(() => {
    vi.useRealTimers();
  });
  const file = new File([new Uint8Array([1, 2, 3])], "a.doc");

  it.each([
    ["text", "본문", "본문"],
    ["null", null, undefined],
    ["an empty text", "", undefined],
  ])("resolves an answer of %s and ends the worker", async (_, data, want) => {
    const w = new FakeWorker();
    const p = extractLegacyText(file, () => w);
    expect(w.posted).toEqual([file]);
    w.answer(data);
    await expect(p).resolves.toBe(want);
    expect(w.terminated).toBe(1);
  });

  it("ends a worker that reports an error", async () => {
    const w = new FakeWorker();
    const p = extractLegacyText(file, () => w);
    w.onerror?.({} as ErrorEvent);
    await expect(p).resolves.toBeUndefined();
    expect(w.terminated).toBe(1);
  });

  it("ends a hung worker after 20 s", async () => {
    vi.useFakeTimers();
    const w = new FakeWorker();
    let settled = false;
    const p = extractLegacyText(file, () => w).then((t) => {
      settled = true;
      return t;
    });
    await vi.advanceTimersByTimeAsync(19_999);
    expect(settled).toBe(false);
    expect(w.terminated).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    await expect(p).resolves.toBeUndefined();
    expect(w.terminated).toBe(1);
    w.answer("늦은 답");
    expect(w.terminated).toBe(1);
  });
});

describe("library upload", () => {
  const encode = async () => "QUJD";

  function server() {
    const t = new FakeTransport().on("api_call", () => ({ ok: { id: "d1" } }));
    installTransport(t);
    return t;
  }

  it("sends the extracted text with an old office file only", async () => {
    const t = server();
    const extract = vi.fn(async () => "추출한 본문");
    await uploadKnowledgeFile(new File(["x"], "규정.PPT"), "규정", undefined, { extract, encode });
    await uploadKnowledgeFile(new File(["x"], "규정.pdf"), null, "policy", { extract, encode });
    expect(extract).toHaveBeenCalledTimes(1);
    expect(t.args("api_call", 0)).toEqual({
      method: "POST",
      path: "/ai/knowledge",
      query: null,
      body: {
        title: "규정",
        category: "other",
        filename: "규정.PPT",
        file_base64: "QUJD",
        legacy_text: "추출한 본문",
        content: null,
        attachment_id: null,
      },
    });
    expect(t.args("api_call", 1).body).toEqual({
      title: null,
      category: "policy",
      filename: "규정.pdf",
      file_base64: "QUJD",
      content: null,
      attachment_id: null,
    });
  });

  it("uploads without text when extraction gives nothing", async () => {
    const t = server();
    await uploadKnowledgeFile(new File(["x"], "a.xls"), "a", "form", { extract: async () => undefined, encode });
    expect("legacy_text" in (t.args("api_call").body as object)).toBe(false);
  });

  it("refuses a file of 20 MiB and one byte before anything else", async () => {
    const t = server();
    const extract = vi.fn(async () => "x");
    const big = new File([new Uint8Array(UPLOAD_LIMIT + 1)], "big.doc");
    await expect(uploadKnowledgeFile(big, "big", "other", { extract, encode })).rejects.toThrow(
      "파일은 20MB까지 올릴 수 있습니다.",
    );
    expect(extract).not.toHaveBeenCalled();
    expect(t.sent).toEqual([]);
    const limit = new File([new Uint8Array(UPLOAD_LIMIT)], "ok.bin");
    await uploadKnowledgeFile(limit, "ok", "other", { encode });
    expect(t.requests("api_call")).toHaveLength(1);
  });
});
