// Document previews in the browser: a real PDF drawn through the engine's worker, Word and
// spreadsheet files in the sandboxed frame, opened from file-search hits.
import type { Page } from "@playwright/test";
import { base64, claimingSize, docx, hwpx, lockedPdf, pdf, pptx, workbook, xlsx } from "../documents";
import { cases, expect, requests, test, type Native } from "./fixtures";

const id = (n: number) => `0190a1b2-4000-4000-8000-${String(n).padStart(12, "0")}`;

function searching(
  files: { filename: string; size?: number }[],
  previews: { answerBytes?: string; error?: string }[],
): Native {
  return {
    answers: {
      restore_session: cases("restore_session", "stored session"),
      list_messages: cases("list_messages", "newest page"),
      preview_document: previews,
    },
    routes: {
      "GET /search": { answer: { messages: [], total: 0 } },
      "GET /search/files": { answer: { files: files.map((f, i) => ({ id: id(i + 1), size: 1000, ...f })) } },
    },
  };
}

/** Opens the search view on the file hits. */
async function search(page: Page) {
  await expect(page.getByTestId("message").first()).toBeVisible();
  await page.keyboard.press("Control+k");
  await page.getByRole("dialog").getByRole("combobox").fill("보고");
  await page.keyboard.press("Enter");
  return page.getByRole("region", { name: "검색" });
}

/** Opens the preview of the hit with the given name. */
async function openHit(page: Page, name: string) {
  const view = page.getByRole("region", { name: "검색" });
  await view.locator("li", { hasText: name }).getByRole("button", { name: "미리보기" }).click();
  return page.getByRole("dialog", { name });
}

/** The colour at the centre of a page canvas. */
const centre = (page: Page, label: string) =>
  page.getByRole("img", { name: label }).evaluate((c: HTMLCanvasElement) => {
    const d = c.getContext("2d")!.getImageData(c.width / 2, c.height / 2, 1, 1).data;
    return [d[0], d[1], d[2]];
  });

/** What the document frame's viewer shows, read through its shadow root. */
const framed = (page: Page) =>
  page.evaluate(() => {
    const f = document.querySelector<HTMLIFrameElement>('iframe[title="문서 미리보기"]');
    const main = f?.contentDocument?.querySelector("main");
    return {
      sandbox: f?.getAttribute("sandbox"),
      text: main?.shadowRoot?.textContent ?? null,
      policy: f?.contentDocument?.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute("content"),
    };
  });

interface DomNode {
  nodeId: number;
  nodeType: number;
  nodeValue?: string;
  children?: DomNode[];
  shadowRoots?: DomNode[];
  contentDocument?: DomNode;
}

/** The fonts the browser drew a run of text with, wherever it sits: inside the document frame
 * and its viewer's shadow root too. */
async function drawnWith(page: Page, text: string): Promise<string[]> {
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send("DOM.enable");
    await cdp.send("CSS.enable");
    const { root } = (await cdp.send("DOM.getDocument", { depth: -1, pierce: true })) as { root: DomNode };
    const find = (n: DomNode): number | null => {
      for (const c of [
        ...(n.children ?? []),
        ...(n.shadowRoots ?? []),
        ...(n.contentDocument ? [n.contentDocument] : []),
      ]) {
        if (c.nodeType === 3 && c.nodeValue?.includes(text)) return n.nodeId;
        const found = find(c);
        if (found !== null) return found;
      }
      return null;
    };
    const nodeId = find(root);
    if (nodeId === null) throw new Error(`no text "${text}" on the page`);
    const { fonts } = (await cdp.send("CSS.getPlatformFontsForNode", { nodeId })) as {
      fonts: { familyName: string }[];
    };
    return fonts.map((f) => f.familyName);
  } finally {
    await cdp.detach();
  }
}

test("a PDF opens page by page through the engine's worker; a broken file can be retried, a locked one asks for its password", async ({
  open,
}) => {
  const two = await pdf([
    [1, 0, 0],
    [0, 0, 1],
  ]);
  const page = await open(
    searching(
      [
        { filename: "분기 보고서.pdf" },
        { filename: "보고 메모.txt" },
        { filename: "큰 보고서.pdf", size: 20_971_521 },
        { filename: "잠긴 보고서.pdf" },
      ],
      [
        { answerBytes: base64(new TextEncoder().encode("not a pdf")) },
        { answerBytes: base64(two) },
        { answerBytes: base64(lockedPdf()) },
      ],
    ),
  );
  const view = await search(page);
  const dialog = await openHit(page, "분기 보고서.pdf");
  // only document names get the button, and it is off above the limit
  await expect(view.locator("li", { hasText: "보고 메모.txt" }).getByRole("button")).toHaveCount(0);
  const large = view.locator("li", { hasText: "큰 보고서.pdf" }).getByRole("button", { name: "미리보기" });
  await expect(large).toBeDisabled();
  await expect(large).toHaveAttribute("title", "미리보기는 20MB까지 지원합니다.");

  await expect(dialog.getByRole("alert")).toContainText("미리보기를 열지 못했습니다. ");
  await dialog.getByRole("button", { name: "다시 시도" }).click();
  await expect(dialog.getByText("1 / 2")).toBeVisible();
  await expect(dialog.getByRole("button", { name: "이전" })).toBeDisabled();
  await expect(dialog.getByText("페이지를 불러오는 중…")).toHaveCount(0);
  expect(await centre(page, "1페이지")).toEqual([255, 0, 0]);
  // drawn at the largest scale that fits 2000 by 4000 pixels: a 200 by 100 page becomes 2000 by 1000
  expect(
    await page.getByRole("img", { name: "1페이지" }).evaluate((c: HTMLCanvasElement) => [c.width, c.height]),
  ).toEqual([2000, 1000]);
  await dialog.getByRole("button", { name: "다음" }).click();
  await expect(dialog.getByText("2 / 2")).toBeVisible();
  await expect(dialog.getByRole("button", { name: "다음" })).toBeDisabled();
  await expect(dialog.getByText("페이지를 불러오는 중…")).toHaveCount(0);
  expect(await centre(page, "2페이지")).toEqual([0, 0, 255]);

  expect(await requests(page, "preview_document")).toEqual([
    { attachmentId: id(1), library: false, noticeId: null },
    { attachmentId: id(1), library: false, noticeId: null },
  ]);
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);

  const locked = await openHit(page, "잠긴 보고서.pdf");
  await expect(locked.getByRole("alert").locator("p")).toHaveText("암호가 필요한 PDF입니다.");
  await expect(locked.getByRole("button", { name: "다시 시도" })).toBeVisible();
});

/** One file hit, a Word report with a link to a loopback address that nothing may reach. */
const wordReport = searching(
  [{ filename: "보고서.docx" }],
  [{ answerBytes: base64(docx("분기 실적 요약", "외부 자료", "http://127.0.0.1:9/away")) }],
);

test("a Word document shows in the sandboxed frame, where a link click goes nowhere and Escape closes", async ({
  open,
}) => {
  const page = await open(wordReport);
  let left = 0;
  await page.route("http://127.0.0.1:9/**", (r) => {
    left++;
    return r.fulfill({ body: "away" });
  });
  await search(page);
  const dialog = await openHit(page, "보고서.docx");
  await expect.poll(async () => (await framed(page)).text).toContain("분기 실적 요약");
  // the machine has no Korean system font: only the bundled face draws Hangul, in runs that name
  // no font and in runs whose named fonts are missing alike
  for (const run of ["분기 실적 요약", "외부 자료"])
    expect(await drawnWith(page, run)).toEqual(["Pretendard Variable"]);
  const shown = await framed(page);
  expect(shown.sandbox).toBe("allow-same-origin");
  expect(shown.policy).toBe(
    "default-src 'none'; base-uri 'none'; form-action 'none'; script-src 'none'; style-src 'unsafe-inline'; " +
      "img-src blob: data:; font-src blob: data:; worker-src 'self' blob:",
  );
  await expect(dialog.getByText("문서를 불러오는 중…")).toHaveCount(0);
  await expect(dialog.getByText("미리보기의 글꼴, 표, 페이지 배치는 원본과 다를 수 있습니다.")).toBeVisible();
  // the zoom group follows the viewer: zooming in changes the label, the label fits the width again
  const fitted = dialog.getByRole("button", { name: /%$/ });
  const label = await fitted.textContent();
  await dialog.getByRole("button", { name: "확대" }).click();
  await expect(fitted).not.toHaveText(label!);
  await fitted.click();
  await expect(fitted).toHaveText(label!);

  // the link keeps its text and loses its address; it lives in the viewer's shadow root, so
  // it is clicked where it is drawn
  const box = await page.evaluate(() => {
    const f = document.querySelector<HTMLIFrameElement>('iframe[title="문서 미리보기"]')!;
    const a = f.contentDocument!.querySelector("main")!.shadowRoot!.querySelector("a")!;
    a.scrollIntoView();
    const o = f.getBoundingClientRect();
    const r = a.getBoundingClientRect();
    return { x: o.left + r.left + r.width / 2, y: o.top + r.top + r.height / 2, href: a.getAttribute("href") };
  });
  expect(box.href).toBeNull();
  await page.mouse.click(box.x, box.y);
  await page.mouse.click(box.x, box.y, { button: "middle" });
  await expect.poll(async () => (await framed(page)).text).toContain("외부 자료");
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  expect(left).toBe(0);
});

test("the document frame leaves pointer and keys to the page: no event reaches its document, its context menu stays shut, the wheel and keys scroll it, Escape closes", async ({
  open,
}) => {
  const page = await open(wordReport);
  await search(page);
  const dialog = await openHit(page, "보고서.docx");
  await expect.poll(async () => (await framed(page)).text).toContain("분기 실적 요약");
  await expect(dialog.getByText("문서를 불러오는 중…")).toHaveCount(0);
  // what the frame's own document is handed, and whether a context menu got past the page
  await page.evaluate(() => {
    const w = window as unknown as { frameSaw: string[]; menus: boolean[] };
    w.frameSaw = [];
    w.menus = [];
    const doc = document.querySelector<HTMLIFrameElement>('iframe[title="문서 미리보기"]')!.contentDocument!;
    for (const t of ["mousedown", "click", "contextmenu", "keydown", "wheel"])
      doc.addEventListener(t, (e) => w.frameSaw.push(e.type), true);
    window.addEventListener("contextmenu", (e) => w.menus.push(e.defaultPrevented));
  });
  const scrolled = () =>
    page.evaluate(() => {
      const main = document
        .querySelector<HTMLIFrameElement>('iframe[title="문서 미리보기"]')!
        .contentDocument!.querySelector("main")!;
      return { top: main.scrollTop, end: main.scrollHeight - main.clientHeight };
    });
  const box = (await page.locator('iframe[title="문서 미리보기"]').boundingBox())!;
  const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
  await page.mouse.click(x, y);
  await page.mouse.click(x, y, { button: "right" });
  expect((await scrolled()).end).toBeGreaterThan(0);
  await page.mouse.wheel(0, 120);
  await expect.poll(async () => (await scrolled()).top).toBe(120);
  await page.keyboard.press("End");
  await expect
    .poll(async () => {
      const s = await scrolled();
      return s.top === s.end;
    })
    .toBe(true);
  await page.keyboard.press("Home");
  await expect.poll(async () => (await scrolled()).top).toBe(0);
  const seen = await page.evaluate(() => {
    const w = window as unknown as { frameSaw: string[]; menus: boolean[] };
    return { frame: w.frameSaw, menus: w.menus };
  });
  expect(seen).toEqual({ frame: [], menus: [true] });
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
});

test("a spreadsheet opens as a grid at actual size in a frame that allows scripts", async ({ open }) => {
  const book = xlsx("매출", [
    ["품목", "금액"],
    ["사과", 1200],
  ]);
  const page = await open(searching([{ filename: "매출 보고.xlsx" }], [{ answerBytes: base64(book) }]));
  await search(page);
  const dialog = await openHit(page, "매출 보고.xlsx");
  await expect.poll(async () => (await framed(page)).text).toContain("매출");
  const cells = await page.evaluate(() =>
    [
      ...document
        .querySelector<HTMLIFrameElement>('iframe[title="문서 미리보기"]')!
        .contentDocument!.querySelector("main")!
        .shadowRoot!.querySelectorAll("tbody tr"),
    ].map((tr) => [...tr.children].map((c) => c.textContent)),
  );
  expect(cells).toEqual([
    ["1", "품목", "금액"],
    ["2", "사과", "1200"],
  ]);
  expect((await framed(page)).sandbox).toBe("allow-same-origin allow-scripts");
  await expect(dialog.getByRole("button", { name: "100%" })).toHaveAttribute("title", "너비에 맞추기");
  await dialog.getByRole("button", { name: "닫기" }).click();
  await expect(dialog).toHaveCount(0);
});

test("a spreadsheet too large to draw whole shows its first part and says that the rest is left out", async ({
  open,
}) => {
  const book = workbook([
    { name: "작은 표", rows: [["가", "나"]], at: "B3" },
    { name: "넓은 표", rows: [Array.from({ length: 300 }, (_, c) => `열${c + 1}`)] },
    { name: "긴 표", rows: Array.from({ length: 10_005 }, (_, r) => [`행${r + 1}`]) },
  ]);
  const page = await open(searching([{ filename: "큰 표.xlsx" }], [{ answerBytes: base64(book) }]));
  await search(page);
  const dialog = await openHit(page, "큰 표.xlsx");
  // ten thousand rows take a moment to lay out
  await expect(dialog.getByText("문서를 불러오는 중…")).toHaveCount(0, { timeout: 15_000 });
  const sheets = await page.evaluate(() =>
    [
      ...document
        .querySelector<HTMLIFrameElement>('iframe[title="문서 미리보기"]')!
        .contentDocument!.querySelector("main")!
        .shadowRoot!.querySelectorAll("section.sheet"),
    ].map((s) => {
      const rows = [...s.querySelectorAll("tbody tr")];
      const head = [...s.querySelectorAll("thead th")].map((th) => th.textContent);
      // a row's label, its first and its last cell
      const edge = (tr?: Element) => {
        const c = [...(tr?.children ?? [])].map((x) => x.textContent);
        return [c[0], c[1], c.at(-1)];
      };
      return {
        name: s.querySelector("h2")?.textContent,
        note: s.querySelector(".sheet-note")?.textContent ?? null,
        columns: [head[1], head.at(-1), head.length - 1],
        rows: [edge(rows[0]), edge(rows.at(-1)), rows.length],
      };
    }),
  );
  const note = "표가 커서 일부만 표시합니다. 전체 내용은 원본을 내려받아 확인해 주세요.";
  expect(sheets).toEqual([
    // labelled where the sheet's cells are, not from A1
    { name: "작은 표", note: null, columns: ["B", "C", 2], rows: [["3", "가", "나"], ["3", "가", "나"], 1] },
    { name: "넓은 표", note, columns: ["A", "IV", 256], rows: [["1", "열1", "열256"], ["1", "열1", "열256"], 1] },
    {
      name: "긴 표",
      note,
      columns: ["A", "A", 1],
      rows: [["1", "행1", "행1"], ["10000", "행10000", "행10000"], 10_000],
    },
  ]);
});

test("a Hangul package shows its text; one too large unpacked cannot show, and a format without an open renderer offers no preview", async ({
  open,
}) => {
  // the renderer copies a cell's span into its markup as it is; what that smuggles in must not
  // reach out of the frame
  const doc = hwpx(["공문 제목", "본문 첫 줄"], '2"><img src="http://127.0.0.1:9/seen.png"><i x="');
  const page = await open(
    searching(
      [
        { filename: "공문 보고.hwpx" },
        { filename: "큰 보고.hwpx" },
        { filename: "옛 보고.hwp" },
        { filename: "옛 보고.doc" },
      ],
      // answered in the order the hits are opened below
      [doc, claimingSize(doc, 134_217_729)].map((b) => ({ answerBytes: base64(b) })),
    ),
  );
  let fetched = 0;
  await page.route("http://127.0.0.1:9/**", (r) => {
    fetched++;
    return r.fulfill({ body: "" });
  });
  await search(page);
  const shown = await openHit(page, "공문 보고.hwpx");
  await expect.poll(async () => (await framed(page)).text).toContain("본문 첫 줄");
  expect((await framed(page)).sandbox).toBe("allow-same-origin");
  const cell = await page.evaluate(() => {
    const td = document
      .querySelector<HTMLIFrameElement>('iframe[title="문서 미리보기"]')!
      .contentDocument!.querySelector("main")!
      .shadowRoot!.querySelector("td")!;
    return [td.textContent, td.getAttribute("colspan"), td.querySelector("img")?.getAttribute("src")];
  });
  expect(cell).toEqual(["칸", "2", null]);
  expect(fetched).toBe(0);
  await page.keyboard.press("Escape");
  await expect(shown).toHaveCount(0);

  const dialog = await openHit(page, "큰 보고.hwpx");
  await expect(dialog.getByRole("alert").locator("p")).toHaveText(
    "문서를 표시할 수 없습니다. 암호가 걸려 있거나 지원하지 않는 형식일 수 있습니다. 원본을 내려받아 확인해 주세요.",
  );
  await expect(dialog.getByRole("button", { name: "다시 시도" })).toBeVisible();
  await expect(dialog.getByRole("button", { name: "확대" })).toHaveCount(0);
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);

  const view = page.getByRole("region", { name: "검색" });
  for (const name of ["옛 보고.hwp", "옛 보고.doc"]) {
    await expect(view.locator("li", { hasText: name })).toBeVisible();
    await expect(view.locator("li", { hasText: name }).getByRole("button", { name: "미리보기" })).toHaveCount(0);
  }
  expect(await requests(page, "preview_document")).toHaveLength(2);
});

test("slide decks show their slides in a frame without scripts", async ({ open }) => {
  const page = await open(
    searching(
      [{ filename: "발표 보고.pptx" }, { filename: "무양식 보고.pptx" }],
      [{ answerBytes: base64(pptx("분기 발표")) }, { answerBytes: base64(pptx("양식 없는 발표", false)) }],
    ),
  );
  await search(page);
  const dialog = await openHit(page, "발표 보고.pptx");
  await expect.poll(async () => (await framed(page)).text).toContain("분기 발표");
  expect((await framed(page)).sandbox).toBe("allow-same-origin");
  await expect(dialog.getByText("문서를 불러오는 중…")).toHaveCount(0);
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);

  // a deck without a default text style shows as well, and leaves no failure behind
  const plain = await openHit(page, "무양식 보고.pptx");
  await expect.poll(async () => (await framed(page)).text).toContain("양식 없는 발표");
  await expect(plain.getByText("문서를 불러오는 중…")).toHaveCount(0);
  expect(await page.evaluate(() => (window as any).__fake.problems as string[])).toEqual([]);
});
