// The work views and people panels in the browser against the fake native side.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { Locator, Page } from "@playwright/test";
import * as XLSX from "@e965/xlsx";
import { answeredAs, asManager, emit, expect, requests, test, type Native } from "./fixtures";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const LEGACY = path.resolve(HERE, "../fixtures/officetext");
const UNIT = "0190a1b2-7000-4000-8000-000000000001";
const PARK = "0190a1b2-0000-4000-8000-000000000002";
const NOTICE = "0190a1b2-9000-4000-8000-000000000001";

const base = asManager();
const ok = (answer: unknown) => [{ answer }];
const apiCalls = async (page: any, method: string, p: string) =>
  (await requests(page, "api_call")).filter((a) => a.method === method && a.path === p);

test("registering old Word, Excel and PowerPoint files sends their text", async ({ open }) => {
  const page = await open({ ...base, routes: { "GET /ai/knowledge": ok([]), "POST /ai/knowledge": ok({ id: "d" }) } });
  await page.getByTestId("nav-entry").filter({ hasText: "자료실" }).click();
  await expect(page.getByText("아직 등록된 자료가 없습니다.")).toBeVisible();
  await page.getByRole("button", { name: "자료 등록" }).click();

  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(
    book,
    XLSX.utils.aoa_to_sheet([
      ["항목", "금액"],
      ["출장", 5000],
    ]),
    "경비",
  );
  const xls = Buffer.from(XLSX.write(book, { type: "array", bookType: "biff8" }) as ArrayBuffer);
  await page.getByLabel("자료 파일 선택").setInputFiles([
    { name: "보고서.DOC", mimeType: "application/msword", buffer: fs.readFileSync(path.join(LEGACY, "sample.doc")) },
    { name: "경비.xls", mimeType: "application/vnd.ms-excel", buffer: xls },
    {
      name: "발표.ppt",
      mimeType: "application/vnd.ms-powerpoint",
      buffer: fs.readFileSync(path.join(LEGACY, "sample.ppt")),
    },
    { name: "빈.txt", mimeType: "text/plain", buffer: Buffer.alloc(0) },
  ]);
  await expect(page.getByText("빈.txt · 빈 파일입니다.")).toBeVisible();
  await page.getByRole("button", { name: "3개 등록" }).click();
  await expect(page.getByRole("dialog", { name: "자료 등록" })).toHaveCount(0);

  const sent = (await apiCalls(page, "POST", "/ai/knowledge")).map((a) => a.body as Record<string, any>);
  expect(sent.map((b) => [b.filename, b.title, b.category, b.legacy_text])).toEqual([
    ["보고서.DOC", "보고서", "form", "Quarterly report\nPlain line\nsecond\n이름\t부서\n김하나\t영업\n링크 끝"],
    ["경비.xls", "경비", "form", "경비\n항목\t금액\n출장\t5000"],
    ["발표.ppt", "발표", "form", "분기 실적\nRevenue up\nCosts down\n텍스트 상자\n\n둘째 슬라이드"],
  ]);
  expect(sent[0]!.file_base64).toBe(fs.readFileSync(path.join(LEGACY, "sample.doc")).toString("base64"));
  expect(Object.keys(sent[1]!)).toEqual([
    "title",
    "category",
    "filename",
    "file_base64",
    "legacy_text",
    "content",
    "attachment_id",
  ]);
});

const NOTICE_FILE = {
  id: "0190a1b2-9100-4000-8000-000000000001",
  filename: "점검표.pdf",
  size: 2048,
  content_type: "application/pdf",
};
const notice = {
  id: NOTICE,
  version: 3,
  title: "보안 점검 안내",
  body: "| 날짜 | 장소 |\n|---|---|\n| 6/3 | 본사 |",
  pinned: true,
  is_read: false,
  author_name: "박준호",
  created_at: "2026-06-01T09:00:00Z",
  updated_at: "2026-06-01T09:00:00Z",
  files: [],
};

const DOC = "0190a1b2-a000-4000-8000-000000000001";
const doc = (status: string, more: Record<string, unknown> = {}) => ({
  id: DOC,
  title: "출장 규정",
  category: "policy",
  filename: "출장.docx",
  size: 2048,
  status,
  updated_at: "2026-06-01T09:00:00Z",
  ...more,
});

test("a library document's detail waits for its text, edits only what changed and downloads the original", async ({
  open,
}) => {
  const page = await open({
    ...base,
    defaults: { ...base.defaults, download_attachment: { ok: "dl-1" } },
    answers: { ...base.answers, preview_document: [{ error: "잠시 후 다시 시도하세요" }] },
    routes: {
      ...answeredAs("library document delete", `/ai/knowledge/${DOC}`),
      "GET /ai/knowledge": ok([doc("ready")]),
      [`GET /ai/knowledge/${DOC}`]: [
        { answer: doc("processing") },
        { answer: doc("ready", { content: "숙박비는 실비로 정산합니다." }) },
      ],
      [`PATCH /ai/knowledge/${DOC}`]: ok(
        doc("ready", { title: "국내 출장 규정", content: "숙박비는 실비로 정산합니다." }),
      ),
    },
  });
  await page.getByTestId("nav-entry").filter({ hasText: "자료실" }).click();
  // a kept original of a previewable kind opens in the preview first; its detail is one press away
  await page.getByRole("button", { name: "출장 규정" }).click();
  const preview = page.getByRole("dialog", { name: "출장.docx" });
  await expect(preview.getByRole("button", { name: "원본 다운로드" })).toBeVisible();
  await expect
    .poll(() => requests(page, "preview_document"))
    .toEqual([{ attachmentId: DOC, library: true, noticeId: null }]);
  await preview.getByRole("button", { name: "상세 정보" }).click();
  await expect(preview).toHaveCount(0);
  const detail = page.getByRole("dialog", { name: "출장 규정" });
  await expect(detail.getByRole("status")).toHaveText("검색할 본문을 읽고 있습니다…");
  await expect(detail.getByText("숙박비는 실비로 정산합니다.")).toBeVisible();
  await expect(detail.getByText("내규")).toBeVisible();

  await detail.getByRole("button", { name: "원본 다운로드" }).click();
  await expect
    .poll(() => requests(page, "download_attachment"))
    .toEqual([{ attachment: { id: DOC, filename: "출장.docx", size: 2048, content_type: "" }, library: true }]);

  await detail.getByRole("button", { name: "수정" }).click();
  const form = detail.getByRole("form", { name: "자료 수정" });
  await form.getByLabel("제목").fill("국내 출장 규정 ");
  await form.getByRole("button", { name: "저장" }).click();
  await expect(page.getByRole("dialog", { name: "국내 출장 규정" })).toBeVisible();
  const patches = await apiCalls(page, "PATCH", `/ai/knowledge/${DOC}`);
  expect(patches.map((a) => a.body)).toEqual([{ title: "국내 출장 규정" }]);

  const lists = (await apiCalls(page, "GET", "/ai/knowledge")).length;
  const asked: string[] = [];
  page.on("dialog", (d) => {
    asked.push(d.message());
    void d.accept();
  });
  await page.getByRole("dialog", { name: "국내 출장 규정" }).getByRole("button", { name: "삭제" }).click();
  await expect(page.getByRole("dialog", { name: "국내 출장 규정" })).toHaveCount(0);
  expect(asked).toEqual(["원본과 본문을 삭제할까요?"]);
  expect(await apiCalls(page, "DELETE", `/ai/knowledge/${DOC}`)).toHaveLength(1);
  await expect.poll(async () => (await apiCalls(page, "GET", "/ai/knowledge")).length).toBe(lists + 1);
});

test("only kept originals of a shown kind up to 20 MB offer the preview; others open their detail", async ({
  open,
}) => {
  const D2 = "0190a1b2-a000-4000-8000-000000000002";
  const D3 = "0190a1b2-a000-4000-8000-000000000003";
  const page = await open({
    ...base,
    answers: { ...base.answers, preview_document: [{ error: "잠시 후 다시 시도하세요" }] },
    routes: {
      "GET /ai/knowledge": ok([
        doc("ready", { filename: "안내.PDF", size: 20 * 1024 * 1024 }),
        doc("ready", { id: D2, title: "메모", filename: "메모.txt" }),
        doc("ready", { id: D3, title: "큰 도면", filename: "도면.pdf", size: 20 * 1024 * 1024 + 1 }),
      ]),
      [`GET /ai/knowledge/${D2}`]: ok(doc("ready", { id: D2, title: "메모", filename: "메모.txt", content: "본문" })),
      [`GET /ai/knowledge/${DOC}`]: ok(doc("ready", { filename: "안내.PDF", has_original: false, content: "본문" })),
    },
  });
  await page.getByTestId("nav-entry").filter({ hasText: "자료실" }).click();
  const rows = page.getByTestId("library-doc");
  await expect(rows).toHaveCount(3);
  for (const [i, offered] of [
    [0, 1],
    [1, 0],
    [2, 0],
  ] as const)
    await expect(rows.nth(i).getByRole("button", { name: "미리보기" })).toHaveCount(offered);
  await page.getByRole("button", { name: "메모", exact: true }).click();
  const detail = page.getByRole("dialog", { name: "메모" });
  await expect(detail.getByText("본문", { exact: true })).toBeVisible();
  await expect(detail.getByRole("button", { name: "미리보기" })).toHaveCount(0);
  await detail.getByRole("button", { name: "닫기" }).click();

  // the detail knows the original was not kept: no preview there
  await rows.nth(0).getByRole("button", { name: "미리보기" }).click();
  await page.getByRole("dialog", { name: "안내.PDF" }).getByRole("button", { name: "상세 정보" }).click();
  const kept = page.getByRole("dialog", { name: "출장 규정" });
  await expect(kept.getByText("원본 미보관")).toBeVisible();
  await expect(kept.getByRole("button", { name: "미리보기" })).toHaveCount(0);
  await expect
    .poll(() => requests(page, "preview_document"))
    .toEqual([{ attachmentId: DOC, library: true, noticeId: null }]);
});

test("a document whose original was not kept offers no download in the list or the detail", async ({ open }) => {
  const D2 = "0190a1b2-a000-4000-8000-000000000002";
  const page = await open({
    ...base,
    routes: {
      "GET /ai/knowledge": ok([doc("ready", { has_original: false }), doc("ready", { id: D2, title: "경비 규정" })]),
      [`GET /ai/knowledge/${DOC}`]: ok(doc("ready", { has_original: false, content: "본문" })),
    },
  });
  await page.getByTestId("nav-entry").filter({ hasText: "자료실" }).click();
  const rows = page.getByTestId("library-doc");
  await expect(rows).toHaveCount(2);
  await expect(rows.nth(0).getByRole("button", { name: "원본 다운로드" })).toBeDisabled();
  await expect(rows.nth(1).getByRole("button", { name: "원본 다운로드" })).toBeEnabled();
  await rows.nth(0).getByRole("button", { name: "출장 규정" }).click();
  const detail = page.getByRole("dialog", { name: "출장 규정" });
  await expect(detail.getByText("원본 미보관")).toBeVisible();
  await expect(detail.getByRole("button", { name: "원본 다운로드" })).toBeDisabled();
  expect(await requests(page, "download_attachment")).toEqual([]);
});

test("a library document's refused change and deletion say which failed", async ({ open }) => {
  const refusal = { error: { message: "잠시 후 다시 시도하세요" } };
  const page = await open({
    ...base,
    routes: {
      "GET /ai/knowledge": ok([doc("ready", { filename: null })]),
      [`GET /ai/knowledge/${DOC}`]: ok(doc("ready", { filename: null, content: "본문" })),
      [`PATCH /ai/knowledge/${DOC}`]: refusal,
      [`DELETE /ai/knowledge/${DOC}`]: refusal,
    },
  });
  await page.getByTestId("nav-entry").filter({ hasText: "자료실" }).click();
  await page.getByRole("button", { name: "출장 규정" }).click();
  const detail = page.getByRole("dialog", { name: "출장 규정" });
  await detail.getByRole("button", { name: "수정" }).click();
  const form = detail.getByRole("form", { name: "자료 수정" });
  await form.getByLabel("제목").fill("국내 출장 규정");
  await form.getByRole("button", { name: "저장" }).click();
  await expect(detail.getByRole("alert")).toHaveText("저장하지 못했습니다: 잠시 후 다시 시도하세요");
  await form.getByRole("button", { name: "취소" }).click();
  page.on("dialog", (d) => void d.accept());
  await detail.getByRole("button", { name: "삭제" }).click();
  await expect(detail.getByRole("alert")).toHaveText("삭제하지 못했습니다: 잠시 후 다시 시도하세요");
});

test("a notice is read once, and a new one saves with its attachment in Base64", async ({ open }) => {
  const page = await open({
    ...base,
    defaults: { ...base.defaults, download_attachment: { ok: null } },
    routes: {
      "GET /notices/unread": ok({ count: 1 }),
      ...answeredAs("notice read", `/notices/${NOTICE}/read`),
      "GET /notices": [
        { answer: { items: [notice], has_more: false } },
        { answer: { items: [{ ...notice, is_read: true }], has_more: false } },
      ],
      [`GET /notices/${NOTICE}`]: ok({ ...notice, files: [NOTICE_FILE] }),
      "POST /notices": ok({ ...notice, id: "0190a1b2-9000-4000-8000-000000000002" }),
    },
  });
  const entry = page.getByTestId("nav-entry").filter({ hasText: "공지사항" });
  await expect(entry.locator(".vq-badge")).toHaveText("1");
  const counted = (await apiCalls(page, "GET", "/notices/unread")).length;
  await entry.click();
  const row = page.locator(`[data-testid="notice-row"][data-notice-id="${NOTICE}"]`);
  await expect(row).toHaveAttribute("data-unread", "true");
  await expect(row).toContainText("날짜 · 장소");
  await row.click();
  await expect(page.getByRole("dialog", { name: "공지사항" }).getByRole("table")).toBeVisible();
  await expect(row).not.toHaveAttribute("data-unread", "true");
  await expect.poll(async () => (await apiCalls(page, "GET", "/notices/unread")).length).toBe(counted + 1);
  expect(await apiCalls(page, "PUT", `/notices/${NOTICE}/read`)).toEqual([
    { method: "PUT", path: `/notices/${NOTICE}/read`, query: null, body: { version: 3 } },
  ]);
  const reader = page.getByRole("dialog", { name: "공지사항" });
  await expect(reader.getByText("첨부 파일 1개")).toBeVisible();
  await reader.getByRole("button", { name: "다운로드" }).click();
  await expect(reader.getByRole("button", { name: "다시 받기" })).toBeVisible();
  expect(await requests(page, "download_attachment")).toEqual([
    { attachment: NOTICE_FILE, library: false, noticeId: NOTICE },
  ]);
  await reader.getByRole("button", { name: "닫기" }).click();

  await page.getByRole("button", { name: "공지 등록" }).click();
  const editor = page.getByRole("dialog", { name: "공지 등록" });
  await editor.getByLabel("제목", { exact: true }).fill("  사내 행사  ");
  await editor.getByRole("textbox", { name: "공지 내용" }).click();
  await page.keyboard.type("첫 문단");
  await editor
    .getByLabel("첨부 파일 선택")
    .setInputFiles({ name: "안내.txt", mimeType: "text/plain", buffer: Buffer.from("ABC") });
  await expect(editor.getByText("첨부 파일 1/10")).toBeVisible();
  await editor.getByRole("tab", { name: "MD 원본" }).click();
  await expect(editor.getByLabel("마크다운 원본")).toHaveValue("첫 문단");
  await editor.getByLabel("마크다운 원본").fill("첫 문단\n\n**둘째**");
  await editor.getByRole("button", { name: "등록" }).click();
  await expect(editor).toHaveCount(0);

  const [created] = await apiCalls(page, "POST", "/notices");
  expect(created!.body).toEqual({
    title: "사내 행사",
    body: "첫 문단\n\n**둘째**",
    pinned: false,
    files: [{ id: expect.stringMatching(/^[0-9a-f-]{36}$/), filename: "안내.txt", base64: "QUJD" }],
  });
});

test("the eleventh attachment and an oversized body are refused", async ({ open }) => {
  const page = await open({ ...base, routes: { "GET /notices": ok({ items: [], has_more: false }) } });
  await page.getByTestId("nav-entry").filter({ hasText: "공지사항" }).click();
  await expect(page.getByText("아직 등록된 공지가 없습니다.")).toBeVisible();
  await page.getByRole("button", { name: "공지 등록" }).click();
  const editor = page.getByRole("dialog", { name: "공지 등록" });
  const files = Array.from({ length: 11 }, (_, i) => ({
    name: `f${i}.txt`,
    mimeType: "text/plain",
    buffer: Buffer.from("x"),
  }));
  await editor.getByLabel("첨부 파일 선택").setInputFiles(files);
  await expect(editor.getByRole("alert")).toHaveText("첨부 파일은 최대 10개까지 가능합니다.");
  await expect(editor.getByTestId("notice-file")).toHaveCount(0);
  await editor.getByLabel("제목", { exact: true }).fill("긴 공지");
  await editor.getByRole("tab", { name: "MD 원본" }).click();
  await editor.getByLabel("마크다운 원본").fill("가".repeat(20_001));
  await editor.getByRole("button", { name: "등록" }).click();
  await expect(editor.getByRole("alert")).toHaveText("본문은 이미지 표시를 포함해 20,000자까지 입력할 수 있습니다.");
  expect(await apiCalls(page, "POST", "/notices")).toEqual([]);
});

/** Dispatches a paste of the given clipboard types (and files) on the element. */
async function paste(
  target: Locator,
  types: Record<string, string>,
  file?: { name: string; type: string; text: string },
) {
  await target.evaluate(
    (el: HTMLElement, { t, f }: { t: Record<string, string>; f: typeof file }) => {
      const data = new DataTransfer();
      for (const [k, v] of Object.entries(t)) data.setData(k, v);
      if (f) data.items.add(new File([f.text], f.name, { type: f.type }));
      el.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    },
    { t: types, f: file },
  );
}

test("a spreadsheet range pastes into the notice as a table, formatted text as plain text and images as attachments", async ({
  open,
}) => {
  const page = await open({ ...base, routes: { "GET /notices": ok({ items: [], has_more: false }) } });
  await page.getByTestId("nav-entry").filter({ hasText: "공지사항" }).click();
  await page.getByRole("button", { name: "공지 등록" }).click();
  const editor = page.getByRole("dialog", { name: "공지 등록" });
  const rich = editor.getByRole("textbox", { name: "공지 내용" });
  await rich.click();
  await paste(rich, { "text/plain": "굵게 쓴 말", "text/html": "<b>굵게 쓴 말</b>" });
  await expect(rich).toContainText("굵게 쓴 말");
  await page.keyboard.press("Enter");
  await paste(rich, { "text/plain": "이름\t부서\n민지\t개발" });
  await expect(rich.getByRole("table")).toBeVisible();
  await editor.getByRole("tab", { name: "MD 원본" }).click();
  const source = editor.getByLabel("마크다운 원본");
  const md = await source.inputValue();
  expect(md.startsWith("굵게 쓴 말\n")).toBe(true);
  expect(md).not.toContain("**");
  expect(md).toMatch(/\| 이름 +\| 부서 +\|\n\| -+ +\| -+ +\|\n\| 민지 +\| 개발 +\|/);

  await source.fill("앞");
  await source.evaluate((el: HTMLTextAreaElement) => el.setSelectionRange(1, 1));
  await paste(source, { "text/plain": "a\tb" });
  await expect(source).toHaveValue("앞\n\n| a | b |\n| --- | --- |\n\n");
  await paste(source, { "text/plain": "x\t".repeat(20_001) });
  await expect(editor.getByRole("alert")).toHaveText("표가 너무 큽니다. 복사 범위를 줄여 주세요.");
  await expect(source).toHaveValue("앞\n\n| a | b |\n| --- | --- |\n\n");

  await source.evaluate((el: HTMLTextAreaElement) => el.setSelectionRange(0, 0));
  await paste(source, {}, { name: "붙임.png", type: "image/png", text: "PNG" });
  await expect(editor.getByTestId("notice-file")).toContainText("붙임.png");
  await expect(source).toHaveValue(/^!\[이미지\]\(notice:[0-9a-f-]{36}\)앞\n/);
});

/** The notice editor opened on a new notice, with one inline image inserted. */
async function newNoticeWithImage(open: (native: Native) => Promise<Page>) {
  const page = await open({ ...base, routes: { "GET /notices": ok({ items: [], has_more: false }) } });
  await page.getByTestId("nav-entry").filter({ hasText: "공지사항" }).click();
  await page.getByRole("button", { name: "공지 등록" }).click();
  const editor = page.getByRole("dialog", { name: "공지 등록" });
  await editor
    .getByLabel("본문 이미지 선택")
    .setInputFiles({ name: "그림.png", mimeType: "image/png", buffer: Buffer.from("PNG") });
  return { page, editor };
}

test("a round through the rich editor keeps image widths, colours and merged cells", async ({ open }) => {
  const { page, editor } = await newNoticeWithImage(open);
  await editor.getByRole("tab", { name: "MD 원본" }).click();
  const source = editor.getByLabel("마크다운 원본");
  const image = (await source.inputValue()).trim();
  expect(image).toMatch(/^!\[이미지\]\(notice:[0-9a-f-]{36}\)$/);
  const body = (first: string) =>
    [
      first,
      "",
      `${image}[](#width-50)`,
      "",
      "[빨간 글](#color-d92d20) 끝",
      "",
      "| [](#span-2x1)분기 |  | 비고 |",
      "| :---: | :---: | --- |",
      "| 1 | 2<br>3 | a \\| b |",
    ].join("\n");
  await source.fill(body("본문"));
  await editor.getByRole("tab", { name: "일반 편집" }).click();
  const rich = editor.getByRole("textbox", { name: "공지 내용" });
  // the image shows its own bytes; the page never asks for a "notice:" address
  await expect(rich.getByRole("img", { name: "이미지" })).toHaveAttribute("src", /^blob:/);
  await expect(rich.getByRole("img", { name: "이미지" })).toHaveAttribute("style", "width: 50%;");
  await expect(rich.locator("th[colspan='2']")).toHaveText("분기");
  await rich.getByText("본문").click();
  await page.keyboard.press("End");
  await page.keyboard.type("!");
  await editor.getByRole("tab", { name: "MD 원본" }).click();
  // the editor keeps an empty paragraph after a closing table; saving trims it
  await expect.poll(async () => (await source.inputValue()).trimEnd()).toBe(body("본문!"));
});

test("a selected image in the rich editor takes the width picked for it", async ({ open }) => {
  const { editor } = await newNoticeWithImage(open);
  const rich = editor.getByRole("textbox", { name: "공지 내용" });
  const widths = editor.getByRole("group", { name: "이미지 너비" });
  await expect(widths).toHaveCount(0);
  await rich.getByRole("img", { name: "이미지" }).click();
  await widths.getByRole("button", { name: "25%" }).click();
  await expect(rich.getByRole("img", { name: "이미지" })).toHaveAttribute("style", "width: 25%;");
  await expect(widths.getByRole("button", { name: "25%" })).toHaveAttribute("aria-pressed", "true");
  await rich.getByRole("img", { name: "이미지" }).click();
  await widths.getByRole("button", { name: "100%" }).click();
  await editor.getByRole("tab", { name: "MD 원본" }).click();
  await expect(editor.getByLabel("마크다운 원본")).toHaveValue(
    /^!\[이미지\]\(notice:[0-9a-f-]{36}\)\[\]\(#width-100\)\s*$/,
  );
});

const task = (id: string, title: string, status: string) => ({
  id,
  title,
  notes: "",
  status,
  contexts: [],
  project_id: null,
  due_date: null,
  waiting_for: null,
  channel_id: null,
  message_id: null,
  created_at: "2026-06-01T09:00:00Z",
  updated_at: "2026-06-01T09:00:00Z",
  completed_at: null,
});
const T1 = "0190a1b2-8000-4000-8000-000000000001";
const T2 = "0190a1b2-8000-4000-8000-000000000002";

test("tasks are captured into the inbox, and a refused change is undone with the toast", async ({ open }) => {
  const page = await open({
    ...base,
    routes: {
      "GET /gtd": ok({ tasks: [task(T1, "견적서 보내기", "inbox")], projects: [], last_review_at: null }),
      "POST /gtd/tasks": ok(task(T2, "회의록 정리", "inbox")),
      [`PATCH /gtd/tasks/${T1}`]: [{ error: { message: "권한이 없습니다" } }],
    },
  });
  const entry = page.getByTestId("nav-entry").filter({ hasText: "할 일" });
  await expect(entry.locator(".vq-badge")).toHaveText("1");
  await entry.click();
  await page.getByLabel("떠오르는 일을 적고 Enter — 수집함에 들어갑니다").fill("회의록 정리");
  await page.keyboard.press("Enter");
  await expect(page.getByTestId("task")).toHaveCount(2);
  expect((await apiCalls(page, "POST", "/gtd/tasks"))[0]!.body).toEqual({ title: "회의록 정리", status: "inbox" });

  const first = page.locator(`[data-testid="task"][data-task-id="${T1}"]`);
  await first.getByRole("button", { name: "바로 할 일" }).click();
  await first.getByRole("menuitem", { name: "맥락 없이 옮기기" }).click();
  await expect(page.getByRole("status")).toHaveText(/실패했습니다: 권한이 없습니다/);
  await expect(first).toHaveAttribute("data-status", "inbox");
  await first.getByRole("button", { name: "바로 할 일" }).click();
  await expect(first.getByRole("menuitem")).toHaveText([
    "맥락 없이 옮기기",
    "@컴퓨터",
    "@전화",
    "@사무실",
    "@회의",
    "@외근",
    "@집",
  ]);
  await first.getByRole("menuitem", { name: "@전화" }).click();
  await expect(first).toHaveAttribute("data-status", "inbox");
  expect((await apiCalls(page, "PATCH", `/gtd/tasks/${T1}`)).map((a) => a.body)).toEqual([
    { status: "next", completed_at: null },
    { status: "next", contexts: ["@전화"], completed_at: null },
  ]);
});

test("a refused capture keeps its text, and what is typed while one is sent stays", async ({ open }) => {
  const page = await open({
    ...base,
    routes: {
      "GET /gtd": ok({ tasks: [], projects: [], last_review_at: null }),
      "POST /gtd/tasks": [
        { error: { message: "잠시 후 다시 시도하세요" } },
        { answer: task(T2, "회의록 정리", "inbox"), delayMs: 800 },
      ],
    },
  });
  await page.getByTestId("nav-entry").filter({ hasText: "할 일" }).click();
  const line = page.getByLabel("떠오르는 일을 적고 Enter — 수집함에 들어갑니다");
  await line.fill("회의록 정리");
  await line.press("Enter");
  await expect(page.getByRole("status")).toHaveText(/실패했습니다: 잠시 후 다시 시도하세요/);
  await expect(line).toHaveValue("회의록 정리");
  await line.press("Enter");
  await line.press("End");
  await line.pressSequentially(" 내일 할 일");
  await expect(page.getByTestId("task")).toHaveCount(1);
  await expect(line).toHaveValue("내일 할 일");
  expect((await apiCalls(page, "POST", "/gtd/tasks")).map((a) => a.body)).toEqual([
    { title: "회의록 정리", status: "inbox" },
    { title: "회의록 정리", status: "inbox" },
  ]);
});

const P1 = "0190a1b2-8000-4000-8000-0000000000a1";
const T3 = "0190a1b2-8000-4000-8000-000000000003";

test("a new project gets its first next task, and a finished weekly review takes the returned state", async ({
  open,
}) => {
  const project = { id: P1, name: "워크숍 준비", notes: "", status: "active" };
  const next = { ...task(T3, "장소 예약", "next"), project_id: P1 };
  const page = await open({
    ...base,
    routes: {
      "GET /gtd": ok({ tasks: [task(T1, "견적서 보내기", "inbox")], projects: [], last_review_at: null }),
      "POST /gtd/projects": ok(project),
      "POST /gtd/tasks": ok(next),
      "POST /gtd/review": ok({
        tasks: [task(T1, "견적서 보내기", "inbox"), next],
        projects: [project],
        last_review_at: new Date().toISOString(),
      }),
    },
  });
  await page.getByTestId("nav-entry").filter({ hasText: "할 일" }).click();
  const side = page.getByRole("navigation", { name: "할 일" });
  await expect(side.getByText("두 단계 이상 걸리는 일은 프로젝트로 묶으세요.")).toBeVisible();
  await side.getByRole("button", { name: "프로젝트 만들기" }).click();
  await side.getByLabel("프로젝트 이름 (원하는 결과)").fill("워크숍 준비");
  await side.getByLabel("프로젝트 이름 (원하는 결과)").press("Enter");
  const pageOf = page.getByRole("region", { name: "워크숍 준비" });
  await expect(pageOf.getByText("이 프로젝트에서 먼저 할 일을 아래에 추가하세요.")).toBeVisible();
  await expect(side.getByTestId("project")).toContainText("바로 할 일이 없습니다");
  await pageOf.getByLabel("바로 할 일 추가 (Enter)").fill("장소 예약");
  await pageOf.getByLabel("바로 할 일 추가 (Enter)").press("Enter");
  await expect(pageOf.getByTestId("task")).toHaveAttribute("data-task-id", T3);
  await expect(side.getByTestId("project")).not.toContainText("바로 할 일이 없습니다");
  expect((await apiCalls(page, "POST", "/gtd/projects")).map((a) => a.body)).toEqual([
    { name: "워크숍 준비", notes: "", status: "active" },
  ]);
  expect((await apiCalls(page, "POST", "/gtd/tasks")).map((a) => a.body)).toEqual([
    { title: "장소 예약", status: "next", project_id: P1 },
  ]);

  await side.getByRole("button", { name: /^주간 검토/ }).click();
  const review = page.getByRole("region", { name: "주간 검토" });
  await expect(
    review.getByText("아직 주간 검토를 한 적이 없습니다. 일주일에 한 번, 30분이면 충분합니다."),
  ).toBeVisible();
  const steps = review.getByTestId("review-step");
  await expect(steps.nth(0)).toContainText("1개 남았습니다. 하나씩 무엇을 할지 정하세요.");
  await expect(steps.nth(0).getByLabel("완료")).toHaveCount(0);
  await expect(steps.nth(3)).toContainText("진행 중인 프로젝트마다 바로 할 일이 있습니다.");
  await expect(steps.nth(3).getByLabel("완료").locator('[data-icon="check"]')).toHaveCount(1);
  await steps.nth(1).getByRole("checkbox").check();
  await review.getByRole("button", { name: "검토 완료" }).click();
  await expect(page.getByRole("status")).toContainText("주간 검토를 마쳤습니다. 수고하셨어요!");
  await expect(review.getByText(/^마지막 검토: \d{4}-\d{2}-\d{2} \(오늘\)$/)).toBeVisible();
  await expect(steps.nth(1).getByRole("checkbox")).not.toBeChecked();
  await expect(side.getByText("주간 검토를 할 때가 됐습니다")).toHaveCount(0);
});

test("an inbox task becomes a project of its title and notes, or joins an active project as a next task", async ({
  open,
}) => {
  const project = { id: P1, name: "견적서 보내기", notes: "세 곳 비교", status: "active" };
  const page = await open({
    ...base,
    routes: {
      "GET /gtd": ok({
        tasks: [{ ...task(T1, "견적서 보내기", "inbox"), notes: "세 곳 비교" }, task(T2, "회의록 정리", "inbox")],
        projects: [],
        last_review_at: null,
      }),
      "POST /gtd/projects": ok(project),
      [`DELETE /gtd/tasks/${T1}`]: ok(null),
      [`PATCH /gtd/tasks/${T2}`]: ok({ ...task(T2, "회의록 정리", "next"), project_id: P1 }),
    },
  });
  await page.getByTestId("nav-entry").filter({ hasText: "할 일" }).click();
  const first = page.locator(`[data-task-id="${T1}"]`);
  await first.getByRole("button", { name: "프로젝트로" }).click();
  await first.getByRole("menuitem", { name: "이 일을 새 프로젝트로 만들기" }).click();
  await expect(page.getByRole("status")).toContainText("프로젝트를 만들었습니다. 먼저 할 일을 추가해 보세요.");
  await expect(page.getByRole("region", { name: "견적서 보내기" })).toBeVisible();
  expect((await apiCalls(page, "POST", "/gtd/projects")).map((a) => a.body)).toEqual([
    { name: "견적서 보내기", notes: "세 곳 비교", status: "active" },
  ]);
  expect(await apiCalls(page, "DELETE", `/gtd/tasks/${T1}`)).toHaveLength(1);

  await page
    .getByRole("navigation", { name: "할 일" })
    .getByRole("button", { name: /^수집함/ })
    .click();
  await expect(page.locator(`[data-task-id="${T1}"]`)).toHaveCount(0);
  const second = page.locator(`[data-task-id="${T2}"]`);
  await second.getByRole("button", { name: "프로젝트로" }).click();
  await second.getByRole("menuitem", { name: "견적서 보내기" }).click();
  await expect(second).toHaveCount(0);
  expect((await apiCalls(page, "PATCH", `/gtd/tasks/${T2}`)).map((a) => a.body)).toEqual([
    { status: "next", project_id: P1, completed_at: null },
  ]);
});

test("an inbox task moves to waiting with what it waits for, or with nothing when left empty", async ({ open }) => {
  const page = await open({
    ...base,
    routes: {
      "GET /gtd": ok({
        tasks: [task(T1, "견적서 받기", "inbox"), task(T2, "회의록 정리", "inbox")],
        projects: [],
        last_review_at: null,
      }),
      [`PATCH /gtd/tasks/${T1}`]: ok({ ...task(T1, "견적서 받기", "waiting"), waiting_for: "김대리 견적서 회신" }),
      [`PATCH /gtd/tasks/${T2}`]: ok(task(T2, "회의록 정리", "waiting")),
    },
  });
  await page.getByTestId("nav-entry").filter({ hasText: "할 일" }).click();
  for (const [id, who] of [
    [T1, " 김대리 견적서 회신 "],
    [T2, "  "],
  ] as const) {
    const row = page.locator(`[data-task-id="${id}"]`);
    await row.getByRole("button", { name: "대기" }).click();
    await row.getByLabel("누구(무엇)를 기다리나요?").fill(who);
    await row.getByRole("button", { name: "대기로 옮기기" }).click();
    await expect(row).toHaveCount(0);
  }
  const bodies = [T1, T2].map(async (id) => (await apiCalls(page, "PATCH", `/gtd/tasks/${id}`)).map((a) => a.body));
  expect(await Promise.all(bodies)).toEqual([
    [{ status: "waiting", waiting_for: "김대리 견적서 회신", completed_at: null }],
    [{ status: "waiting", waiting_for: null, completed_at: null }],
  ]);
});

test("next tasks group under their tags, scheduled ones by date, waiting ones count their days", async ({ open }) => {
  const at = (days: number) => {
    const d = new Date();
    d.setHours(12, 0, 0, 0);
    d.setDate(d.getDate() + days);
    return d;
  };
  const date = (days: number) => at(days).toLocaleDateString("sv-SE");
  const T4 = "0190a1b2-8000-4000-8000-000000000004";
  const page = await open({
    ...base,
    routes: {
      "GET /gtd": ok({
        tasks: [
          { ...task(T1, "견적 문의", "next"), contexts: ["@전화", "@사무실"], due_date: date(3) },
          { ...task(T2, "자료 정리", "next"), due_date: date(-1) },
          { ...task(T3, "회의실 예약", "next"), contexts: ["@전화"] },
          { ...task(T4, "계약서 회신", "waiting"), waiting_for: "법무팀", updated_at: at(-3).toISOString() },
        ],
        projects: [],
        last_review_at: null,
      }),
    },
  });
  await page.getByTestId("nav-entry").filter({ hasText: "할 일" }).click();
  const side = page.getByRole("navigation", { name: "할 일" });
  await side.getByRole("button", { name: /^바로 할 일/ }).click();
  const groups = page.locator(".qm-view-main section[aria-label]").filter({ has: page.getByTestId("task") });
  await expect(groups.locator("h3")).toHaveText(["@사무실", "@전화", "맥락 없음"]);
  for (const [i, id] of [T1, T3].entries())
    await expect(groups.nth(1).getByTestId("task").nth(i)).toHaveAttribute("data-task-id", id);
  const chips = page.getByRole("group", { name: "맥락으로 거르기" }).getByRole("button");
  await expect(chips).toHaveText(["전체 3", "@사무실 1", "@전화 2"]);
  await chips.nth(2).click();
  await expect(groups.locator("h3")).toHaveText(["@전화"]);

  await side.getByRole("button", { name: /^예정/ }).click();
  await expect(groups.locator("h3")).toHaveText(["기한 지남", "7일 안"]);
  await expect(groups.nth(0).getByTestId("task")).toHaveAttribute("data-task-id", T2);

  await side.getByRole("button", { name: /^대기 중/ }).click();
  await expect(page.locator(`[data-task-id="${T4}"]`)).toContainText("법무팀");
  await expect(page.locator(`[data-task-id="${T4}"]`)).toContainText("3일째 기다리는 중");
});

test("the task dialog sends only what changed, tags typed as the rules make them", async ({ open }) => {
  const page = await open({
    ...base,
    routes: {
      "GET /gtd": ok({
        tasks: [{ ...task(T1, "견적서 보내기", "inbox"), contexts: ["@전화"] }],
        projects: [{ id: P1, name: "워크숍 준비", notes: "", status: "someday" }],
        last_review_at: null,
      }),
      [`PATCH /gtd/tasks/${T1}`]: [
        { error: { message: "잠시 후 다시 시도하세요" } },
        { answer: { ...task(T1, "견적서 두 곳에 보내기", "inbox"), contexts: ["@전화", "@회의_준비"] } },
      ],
    },
  });
  await page.getByTestId("nav-entry").filter({ hasText: "할 일" }).click();
  await page.getByRole("button", { name: "견적서 보내기" }).click();
  const dialog = page.getByRole("dialog", { name: "할 일" });
  await expect(dialog.getByLabel("프로젝트").locator("option")).toHaveText(["없음", "워크숍 준비 (나중에)"]);
  await dialog.getByLabel("제목").fill("");
  await dialog.getByRole("button", { name: "저장" }).click();
  await expect(dialog.getByRole("alert")).toHaveText("제목을 입력해 주세요");
  await dialog.getByLabel("제목").fill("견적서 두 곳에 보내기 ");
  const tags = dialog.getByLabel("어디서·무엇으로 할 수 있는 일인가요?");
  await tags.fill("회의 준비");
  await tags.press("Enter");
  await tags.fill("집");
  await tags.press(",");
  await expect(dialog.locator(".qm-tag")).toHaveText(["@전화×", "@회의_준비×", "@집×"]);
  await tags.press("Backspace");
  await expect(dialog.locator(".qm-tag")).toHaveText(["@전화×", "@회의_준비×"]);
  await dialog.getByRole("button", { name: "저장" }).click();
  await expect(dialog.getByRole("alert")).toHaveText("저장하지 못했습니다: 잠시 후 다시 시도하세요");
  await dialog.getByRole("button", { name: "저장" }).click();
  await expect(dialog).toHaveCount(0);
  await expect(page.locator(`[data-task-id="${T1}"]`)).toContainText("@회의_준비");
  const body = { title: "견적서 두 곳에 보내기", contexts: ["@전화", "@회의_준비"] };
  expect((await apiCalls(page, "PATCH", `/gtd/tasks/${T1}`)).map((a) => a.body)).toEqual([body, body]);
});

test("the chart shows units and people, searches, and exports CSV through the save dialog", async ({ open }) => {
  const page = await open({ ...base, defaults: { ...base.defaults, save_org_export: { ok: true } } });
  await page.getByRole("button", { name: "조직도" }).click();
  const panel = page.locator('[data-panel="org"]');
  const unit = panel.locator(`[data-testid="org-unit"][data-unit-id="${UNIT}"]`);
  await expect(unit).toContainText("플랫폼팀");
  await expect(unit).toContainText("내 팀");
  await expect(unit).toHaveAttribute("aria-expanded", "true");
  const leader = panel.locator(`[data-testid="org-person"][data-user-id="${PARK}"]`);
  await expect(leader).toContainText("팀장");
  await unit.getByText("플랫폼팀").click();
  await expect(leader).toHaveCount(0);
  expect(await page.evaluate(() => localStorage.getItem("qm.org.open"))).toBe(JSON.stringify({ [UNIT]: false }));

  await panel.getByLabel("조직도 검색").fill("박준");
  await expect(panel.getByTestId("org-person")).toHaveCount(1);
  await panel.getByLabel("조직도 검색").fill("");

  await panel.getByRole("button", { name: "조직도 연락처 내보내기" }).click();
  const dialog = page.getByRole("dialog", { name: "조직도 연락처 내보내기" });
  await dialog.getByLabel("파일 형식").selectOption("csv");
  await expect(dialog.getByText("구성원 2명")).toBeVisible();
  await dialog.getByRole("button", { name: "파일로 저장" }).click();
  await expect(dialog).toHaveCount(0);
  // the dialog closes with its only part saved: the count stays in view outside it
  await expect(page.getByText("2명의 연락처를 저장했습니다.")).toBeVisible();
  const [saved] = await requests(page, "save_org_export");
  expect(saved!.format).toBe("csv");
  expect(String(saved!.content).split("\r\n")[0]).toBe('"이름","회사","부서","직책","이메일","전화번호"');
  expect(String(saved!.content)).toMatch(/^"이름".*\r\n"김민지","퀼미어","플랫폼팀",/);
});

test("a new all-day event is sent with the day after as its end, and shows in the month", async ({ open }) => {
  const CAL = "0190a1b2-a000-4000-8000-000000000001";
  const page = await open(
    {
      ...base,
      routes: {
        "GET /calendars": ok([{ id: CAL, name: "팀 일정", color: "#2563eb" }]),
        "GET /events": [
          { answer: [] },
          {
            answer: [
              {
                id: "e1",
                calendar_id: CAL,
                title: "워크숍",
                all_day: true,
                starts_at: "2026-06-10T00:00:00Z",
                ends_at: "2026-06-12T00:00:00Z",
              },
            ],
          },
        ],
        "POST /events": ok({ id: "e1" }),
      },
    },
    true,
  );
  await page.clock.setFixedTime(new Date("2026-06-03T10:00:00+09:00"));
  await page.getByTestId("nav-entry").filter({ hasText: "일정" }).click();
  await expect(page.locator(".qm-view-head").getByText("2026년 6월")).toBeVisible();
  await page.getByRole("button", { name: "새 일정" }).click();
  const form = page.getByRole("dialog", { name: "새 일정" });
  await form.getByRole("button", { name: "저장" }).click();
  await expect(form.getByRole("alert")).toHaveText("제목을 입력해 주세요");
  await form.getByLabel("제목").fill("워크숍");
  await form.getByLabel("종일").check();
  await form.getByLabel("시작").fill("2026-06-10");
  await form.getByLabel("종료").fill("2026-06-11");
  await form.getByRole("button", { name: "저장" }).click();
  await expect(form).toHaveCount(0);
  await expect(page.getByTestId("calendar-event")).toHaveCount(2);
  expect(await page.evaluate(() => localStorage.getItem("qm.cal.last"))).toBe(CAL);
  const [sent] = await apiCalls(page, "POST", "/events");
  expect(sent!.body).toEqual({
    calendar_id: CAL,
    title: "워크숍",
    all_day: true,
    starts_at: "2026-06-10T00:00:00Z",
    ends_at: "2026-06-12T00:00:00Z",
    tz_offset: 540,
    recurrence: null,
    reminders: [],
    attendee_ids: [],
  });
});

test("the calendar's week, day and list modes show each occurrence of a recurring event", async ({ open }) => {
  const CAL = "0190a1b2-a000-4000-8000-000000000001";
  const page = await open({
    ...base,
    routes: {
      "GET /calendars": ok([{ id: CAL, name: "팀 일정", color: "#2563eb" }]),
      // nobody is away in these weeks: only the events' occurrences are listed
      "GET /approvals/leave/calendar": ok([]),
      "GET /events": ok([
        {
          id: "standup",
          calendar_id: CAL,
          title: "주간 회의",
          all_day: false,
          starts_at: "2026-05-04T03:00:00Z",
          ends_at: "2026-05-04T04:00:00Z",
          tz_offset: 540,
          recurrence: { freq: "weekly", interval: 1, by_weekday: [1, 3], until: "2026-06-22" },
        },
        {
          id: null,
          title: "id 없음",
          all_day: false,
          starts_at: "2026-06-02T03:00:00Z",
          ends_at: "2026-06-02T04:00:00Z",
        },
      ]),
    },
  });
  await page.clock.setFixedTime(new Date("2026-06-03T10:00:00+09:00"));
  await page.getByTestId("nav-entry").filter({ hasText: "일정" }).click();
  const shown = page.getByTestId("calendar-event");
  // June: Mondays and Wednesdays from the 1st up to the 22nd
  await expect(shown).toHaveCount(7);

  await page.getByRole("tab", { name: "주" }).click();
  await expect(page.getByText("2026년 5월 31일 – 6월 6일")).toBeVisible();
  await expect(shown).toHaveCount(2);
  await expect(shown.first()).toHaveAttribute("data-start", "2026-06-01T03:00:00.000Z");
  expect(await page.evaluate(() => localStorage.getItem("qm.cal.mode"))).toBe("week");
  const weekRead = (await apiCalls(page, "GET", "/events")).at(-1)!;
  // the week widened by a day on each side (the page runs in the machine's zone)
  expect(weekRead.query).toEqual({
    from: new Date(2026, 4, 30).toISOString(),
    to: new Date(2026, 5, 8).toISOString(),
  });

  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  await expect(page.getByText("2026년 6월 21일 – 6월 27일")).toBeVisible();
  // the rule ends on the 22nd
  await expect(shown).toHaveCount(1);
  await page.keyboard.press("t");
  await expect(page.getByText("2026년 5월 31일 – 6월 6일")).toBeVisible();

  await page.getByRole("tab", { name: "일", exact: true }).click();
  await expect(page.getByText("2026년 6월 3일 (수)")).toBeVisible();
  const at = new Date("2026-06-03T03:00:00Z");
  await expect(shown).toHaveText([`${String(at.getHours()).padStart(2, "0")}:00 주간 회의`]);
  await page.keyboard.press("ArrowLeft");
  await expect(shown).toHaveCount(0);

  await page.getByRole("tab", { name: "목록" }).click();
  await expect(page.locator(".qm-view-head").getByText("2026년 6월", { exact: true })).toBeVisible();
  await expect(page.getByRole("region", { name: /^2026-06-/ })).toHaveCount(7);

  expect(await page.evaluate(() => localStorage.getItem("qm.cal.mode"))).toBe("list");
});

test("the activity view names who did what and marks the activity seen", async ({ open }) => {
  const page = await open({
    ...base,
    routes: {
      "GET /users/@me/activity": ok({
        items: [
          {
            id: "a1",
            kind: "mention",
            actor_id: PARK,
            channel_id: "0190a1b2-1000-4000-8000-0000000000c1",
            message_id: "01973c5e-8a00-7000-8000-0000000000a1",
            created_at: "2026-06-01T09:00:00Z",
          },
          { id: "a2", kind: "reaction", actor_id: null, emoji: "👍", created_at: "2026-06-01T08:00:00Z" },
        ],
        has_more: false,
      }),
    },
  });
  // one entry unseen (after the snapshot's two): the newest carries "새 활동", the older does not
  await expect(page.getByRole("button", { name: "활동" })).toContainText("2");
  await emit(page, "gateway://event", { t: "activity_update", d: { unseen: 1 } });
  await expect(page.getByRole("button", { name: "활동" })).toContainText("1");
  await page.getByRole("button", { name: "활동" }).click();
  await expect(page.getByTestId("activity-item")).toHaveText([
    /박준호님이 나를 멘션했습니다/,
    /누군가님이 👍 반응을 남겼습니다/,
  ]);
  await expect(page.getByTestId("activity-item").nth(0)).toContainText("새 활동");
  await expect(page.getByTestId("activity-item").nth(1)).not.toContainText("새 활동");
  await page.getByRole("tab", { name: "반응" }).click();
  await expect(page.getByTestId("activity-item")).toHaveCount(1);
  expect(await apiCalls(page, "POST", "/users/@me/activity/seen")).toHaveLength(1);
  // an entry with its message opens it: the channel view loads the page around the message
  await page.getByRole("tab", { name: "전체" }).click();
  await page.getByRole("button", { name: /박준호님이 나를 멘션했습니다/ }).click();
  await expect(page.getByRole("region", { name: "활동" })).toHaveCount(0);
  await expect
    .poll(async () => (await requests(page, "list_messages")).map((a) => a.around).filter(Boolean))
    .toEqual(["01973c5e-8a00-7000-8000-0000000000a1"]);
});

test("the online panel draws only a screenful of 15,000 colleagues and searches all of them", async ({ open }) => {
  const start = asManager();
  const snapshot = structuredClone(start.afterSignIn![1]![1]) as { d: { members: unknown[]; online_devices: object } };
  const id = (i: number) => `0190a1b2-0000-4000-8000-${String(100_000 + i).padStart(12, "0")}`;
  for (let i = 0; i < 15_000; i++) {
    snapshot.d.members.push({
      user: { id: id(i), username: `u${i}`, display_name: `동료${String(i).padStart(5, "0")}`, is_bot: false },
      role_ids: [],
      online: true,
      is_disabled: false,
      profile: {
        away: false,
        title: i === 12_345 ? "보안 담당" : null,
        status: i === 12_345 ? { emoji: "🌴", text: "휴가", expires_at: null } : null,
      },
    });
  }
  const page = await open({ ...start, afterSignIn: [start.afterSignIn![0]!, ["gateway://event", snapshot]] });
  await page.getByRole("button", { name: /접속 중/ }).click();
  const panel = page.locator('[data-panel="online"]');
  await expect(panel.getByText("15001명")).toBeVisible();
  const drawn = await panel.getByTestId("person-row").count();
  expect(drawn).toBeGreaterThan(5);
  expect(drawn).toBeLessThan(60);
  await panel.getByLabel("이름, 직급, 직책, 부서로 찾기").fill("보안");
  await expect(panel.getByTestId("person-row")).toHaveCount(1);
  await expect(panel.getByTestId("person-row")).toContainText("동료12345");
  // the row's presence line: availability, then the status
  await expect(panel.getByTestId("person-presence")).toHaveText("온라인 · 🌴 휴가");
  await expect(panel.getByText("1명 / 15001명")).toBeVisible();
});
