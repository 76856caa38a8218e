// Notices in the browser: the editor while saving, images at the cursor, links in a body and
// what a finished attachment download offers.
import type { Locator, Page } from "@playwright/test";
import { asManager, cases, expect, requests, test, type Native } from "./fixtures";
import type { FakeCase } from "./fake-bridge";

const NOTICE = "0190a1b2-9000-4000-8000-000000000001";
const FILE = {
  id: "0190a1b2-9100-4000-8000-000000000001",
  filename: "점검표.pdf",
  size: 2048,
  content_type: "application/pdf",
};
const IMAGE = {
  id: "0190a1b2-9100-4000-8000-000000000002",
  filename: "배치도.png",
  size: 3,
  content_type: "image/png",
};
const TRANSFER = "6f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0";

const base = asManager();
const ok = (answer: unknown) => [{ answer }];
const notice = (body: string, files: unknown[] = []) => ({
  id: NOTICE,
  version: 3,
  title: "보안 점검 안내",
  body,
  pinned: false,
  is_read: true,
  author_name: "박준호",
  created_at: "2026-06-01T09:00:00Z",
  updated_at: "2026-06-01T09:00:00Z",
  files,
});

async function openNotices(open: (n: Native) => Promise<Page>, extra: Partial<Native> = {}) {
  const page = await open({
    ...base,
    ...extra,
    answers: { ...base.answers, ...extra.answers },
    defaults: { ...base.defaults, ...extra.defaults },
    routes: { "GET /notices": ok({ items: [], has_more: false }), ...extra.routes },
  });
  await page.getByTestId("nav-entry").filter({ hasText: "공지사항" }).click();
  return page;
}

/** The notice dialog of one notice whose body and files are given. */
async function openNotice(open: (n: Native) => Promise<Page>, shown: ReturnType<typeof notice>, extra: Native = {}) {
  const page = await openNotices(open, {
    ...extra,
    routes: {
      "GET /notices": ok({ items: [shown], has_more: false }),
      [`GET /notices/${NOTICE}`]: ok(shown),
      ...extra.routes,
    },
  });
  await page.locator(`[data-testid="notice-row"][data-notice-id="${NOTICE}"]`).click();
  return { page, reader: page.getByRole("dialog", { name: "공지사항" }) };
}

/** The editor of a new notice with a title and a typed body, its save answered by `saved`. */
async function typedNotice(open: (n: Native) => Promise<Page>, saved: FakeCase) {
  const page = await openNotices(open, { routes: { "POST /notices": [saved] } });
  await page.getByRole("button", { name: "공지 등록" }).click();
  const editor = page.getByRole("dialog", { name: "공지 등록" });
  await editor.getByLabel("제목", { exact: true }).fill("안내");
  const rich = editor.getByRole("textbox", { name: "공지 내용" });
  await rich.click();
  await page.keyboard.type("본문");
  return { editor, rich };
}

test("while a notice saves its rich text and attachments cannot change", async ({ open }) => {
  const { editor, rich } = await typedNotice(open, { answer: notice("본문"), delayMs: 1500 });
  await editor
    .getByLabel("첨부 파일 선택")
    .setInputFiles({ name: "a.txt", mimeType: "text/plain", buffer: Buffer.from("A") });
  await expect(rich).toHaveAttribute("contenteditable", "true");
  await editor.getByRole("button", { name: "등록" }).click();
  await expect(editor.getByRole("button", { name: "저장 중…" })).toBeVisible();
  await expect(rich).toHaveAttribute("contenteditable", "false");
  await expect(editor.getByRole("button", { name: "a.txt 첨부 삭제" })).toBeDisabled();
  await expect(editor).toHaveCount(0);
});

test("a failed save leaves the rich text editable again", async ({ open }) => {
  const { editor, rich } = await typedNotice(open, { error: { message: "잠시 후 다시 시도하세요" }, delayMs: 300 });
  await editor.getByRole("button", { name: "등록" }).click();
  await expect(editor.getByRole("alert")).toContainText("잠시 후 다시 시도하세요");
  await expect(rich).toHaveAttribute("contenteditable", "true");
});

/** A new notice's rich editor with "앞뒤" typed into it. */
async function richNotice(open: (n: Native) => Promise<Page>) {
  const page = await openNotices(open);
  await page.getByRole("button", { name: "공지 등록" }).click();
  const editor = page.getByRole("dialog", { name: "공지 등록" });
  const rich = editor.getByRole("textbox", { name: "공지 내용" });
  await rich.click();
  await page.keyboard.type("앞뒤");
  return { page, editor, rich };
}

/** Picks one image for the body and answers the Markdown source field. */
async function pickImage(editor: Locator, rich: Locator): Promise<Locator> {
  await editor
    .getByLabel("본문 이미지 선택")
    .setInputFiles({ name: "그림.png", mimeType: "image/png", buffer: Buffer.from("PNG") });
  await expect(rich.getByRole("img", { name: "이미지" })).toHaveCount(1);
  return editor.getByLabel("마크다운 원본");
}

/** The caret sits at `offset` (when given) and the editor has seen it and its last change: it
 * reads the selection on the page's selectionchange, a task after the key press, and applies a
 * body change in a later frame, so the test waits two frames for it. */
async function caretSeen(page: Page, offset: number | null): Promise<void> {
  if (offset !== null) await expect.poll(() => page.evaluate(() => getSelection()?.anchorOffset)).toBe(offset);
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

test("an image picked goes in at the rich editor's cursor", async ({ open }) => {
  const { page, editor, rich } = await richNotice(open);
  await page.keyboard.press("ArrowLeft");
  await caretSeen(page, 1);
  const source = await pickImage(editor, rich);
  await editor.getByRole("tab", { name: "MD 원본" }).click();
  await expect(source).toHaveValue(/^앞!\[이미지\]\(notice:[0-9a-f-]{36}\)뒤\s*$/);
});

test("an image put back goes in at the rich editor's cursor", async ({ open }) => {
  const { page, editor, rich } = await richNotice(open);
  const source = await pickImage(editor, rich);

  // taken out of the body, then put back at the cursor
  await editor.getByRole("button", { name: "본문에서 빼기" }).click();
  await expect(rich).toHaveText("앞뒤");
  await caretSeen(page, null);
  await rich.click();
  await expect(rich).toBeFocused();
  for (let i = 0; i < 3; i++) await page.keyboard.press("ArrowLeft");
  await caretSeen(page, 0);
  await editor.getByRole("button", { name: "본문에 넣기" }).click();
  await editor.getByRole("tab", { name: "MD 원본" }).click();
  await expect(source).toHaveValue(/^!\[이미지\]\(notice:[0-9a-f-]{36}\)앞뒤\s*$/);
});

test("links in a notice open through the opener, and unsafe ones stay text", async ({ open }) => {
  const { page, reader } = await openNotice(
    open,
    notice(
      "[안내 페이지](https://example.com/guide) · [메일](mailto:help@example.com) · [스크립트](javascript:alert(1))",
    ),
    { defaults: { "opener|open_url": { ok: null } } },
  );
  await reader.getByRole("link", { name: "안내 페이지" }).click();
  await reader.getByRole("link", { name: "메일" }).click();
  await expect(reader.getByText("스크립트")).toBeVisible();
  await expect(reader.getByRole("link", { name: "스크립트" })).toHaveCount(0);
  await expect
    .poll(() => requests(page, "opener|open_url"))
    .toEqual([{ url: "https://example.com/guide" }, { url: "mailto:help@example.com" }]);
});

test("a downloaded attachment can be shown in its folder until its file has gone", async ({ open }) => {
  const { page, reader } = await openNotice(open, notice("본문", [FILE]), {
    answers: {
      reveal_download: [...cases("reveal_download", "reveal"), ...cases("reveal_download", "file gone")],
    },
    defaults: { download_attachment: { ok: TRANSFER } },
  });
  await expect(reader.getByRole("button", { name: "폴더에서 보기" })).toHaveCount(0);
  await reader.getByRole("button", { name: "다운로드" }).click();
  await expect(reader.getByRole("button", { name: "다시 받기" })).toBeVisible();
  await reader.getByRole("button", { name: "폴더에서 보기" }).click();
  await expect.poll(() => requests(page, "reveal_download")).toEqual([{ transferId: TRANSFER }]);
  await expect(reader.getByRole("alert")).toHaveCount(0);

  // the second time the file is gone: the download is forgotten and the reason shown
  await reader.getByRole("button", { name: "폴더에서 보기" }).click();
  await expect(reader.getByRole("alert")).toHaveText("파일을 찾을 수 없습니다 (이동되었거나 삭제됨)");
  await expect(reader.getByRole("button", { name: "폴더에서 보기" })).toHaveCount(0);
  await expect(reader.getByRole("button", { name: "다운로드" })).toBeVisible();
});

test("an inline image in the notice dialog opens the attachment's preview", async ({ open }) => {
  const { reader, page } = await openNotice(open, notice(`![이미지](notice:${IMAGE.id})`, [IMAGE]), {
    answers: { preview_document: [{ answerBytes: Buffer.from("PNG").toString("base64") }] },
  });
  await reader.getByRole("button", { name: "배치도.png 크게 보기" }).click();
  await expect(page.getByRole("dialog", { name: "배치도.png" })).toBeVisible();
});

test("a refused deletion keeps the notice open and says what failed", async ({ open }) => {
  const { page, reader } = await openNotice(open, notice("본문"), {
    routes: { [`DELETE /notices/${NOTICE}`]: { error: { message: "잠시 후 다시 시도하세요" } } },
  });
  page.on("dialog", (d) => void d.accept());
  await reader.getByRole("button", { name: "삭제" }).click();
  await expect(reader.getByRole("alert")).toHaveText("삭제하지 못했습니다: 잠시 후 다시 시도하세요");
  await expect(reader.getByRole("heading", { name: "보안 점검 안내" })).toBeVisible();
});

test("a failed first load shows its error alone, and the refresh loads again", async ({ open }) => {
  const page = await openNotices(open, {
    routes: {
      "GET /notices": [{ error: { message: "잠시 후 다시 시도하세요" } }, { answer: { items: [], has_more: false } }],
    },
  });
  const view = page.getByRole("region", { name: "공지사항" });
  await expect(view.getByRole("alert")).toHaveText("잠시 후 다시 시도하세요");
  await expect(view.getByText("불러오는 중…")).toHaveCount(0);
  await view.getByRole("button", { name: "새로고침" }).click();
  await expect(view.getByText("아직 등록된 공지가 없습니다.")).toBeVisible();
  await expect(view.getByRole("alert")).toHaveCount(0);
});
