// What a chat message carries beside its text, as the other modules draw it: document
// attachments in their viewers, the assistant's file question, embeds with meeting-notes
// cards, the "@ai" mention and an album photo's keeping time.
import type { Page } from "@playwright/test";
import { base64, docx, pdf } from "../documents";
import { cases, expect, requests, test, type Native } from "./fixtures";

const GEN = "0190a1b2-1000-4000-8000-0000000000c1";
const base = cases("list_messages", "newest page")[0]!.answer as Record<string, unknown>[];
const id = (n: number) => `01973c5e-8${String(n).padStart(3, "0")}-7000-8000-000000000000`;
const fileId = (n: number) => `0190a1b2-4000-4000-8000-${String(n).padStart(12, "0")}`;
const PIXEL = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

function message(n: number, fields: Record<string, unknown>, mine = false): Record<string, unknown> {
  return { ...base[mine ? 0 : 1], id: id(n), ...fields };
}

const file = (n: number, filename: string, content_type: string, extra: Record<string, unknown> = {}) => ({
  id: fileId(n),
  filename,
  size: 2048,
  content_type,
  ...extra,
});

function native(messages: Record<string, unknown>[], extra: Native = {}): Native {
  return {
    ...extra,
    answers: {
      restore_session: cases("restore_session", "stored session"),
      list_messages: [{ answer: messages }],
      ...extra.answers,
    },
    defaults: { send_typing: { ok: null }, "opener|open_url": { ok: null }, ...extra.defaults },
    routes: {
      [`GET /channels/${GEN}/members`]: cases("api_call", "channel members as objects")[0]!,
      ...extra.routes,
    },
  };
}

const row = (page: Page, n: number) => page.locator(`[data-testid="message"][data-message-id="${id(n)}"]`);

test("a chat PDF opens page by page and a Word file in the document frame, both through the attachment's loader", async ({
  open,
}) => {
  const onePage = await pdf([[0, 1, 0]]);
  const page = await open(
    native(
      [
        message(1, {
          content: "자료입니다",
          attachments: [
            file(1, "분기 보고서.pdf", "application/pdf"),
            file(2, "회의록.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
            file(3, "묶음.zip", "application/zip"),
          ],
        }),
      ],
      {
        answers: {
          preview_document: [
            { answerBytes: base64(onePage) },
            { answerBytes: base64(docx("회의 결정 사항", "참고", "https://example.invalid/")) },
          ],
        },
      },
    ),
  );
  const r = row(page, 1);
  await expect(r.getByRole("button", { name: "묶음.zip 미리보기" })).toHaveCount(0);
  await expect(r.getByText("묶음.zip")).toBeVisible();

  await r.getByRole("button", { name: "분기 보고서.pdf 미리보기" }).click();
  const pdfDialog = page.getByRole("dialog", { name: "분기 보고서.pdf" });
  await expect(pdfDialog.getByText("1 / 1")).toBeVisible();
  await expect(pdfDialog.getByRole("img", { name: "1페이지" })).toBeVisible();
  await expect(pdfDialog.getByText("페이지를 불러오는 중…")).toHaveCount(0);
  await page.keyboard.press("Escape");
  await expect(pdfDialog).toHaveCount(0);

  await r.getByRole("button", { name: "회의록.docx 미리보기" }).click();
  const wordDialog = page.getByRole("dialog", { name: "회의록.docx" });
  const frame = wordDialog.locator('iframe[title="문서 미리보기"]');
  await expect(frame).toHaveAttribute("sandbox", "allow-same-origin");
  await expect
    .poll(() =>
      frame.evaluate((f: HTMLIFrameElement) => f.contentDocument?.querySelector("main")?.shadowRoot?.textContent ?? ""),
    )
    .toContain("회의 결정 사항");
  await wordDialog.getByRole("button", { name: "닫기" }).click();
  await expect(wordDialog).toHaveCount(0);

  expect(await requests(page, "preview_document")).toEqual([
    { attachmentId: fileId(1), library: false, noticeId: null },
    { attachmentId: fileId(2), library: false, noticeId: null },
  ]);
});

test("while the assistant is on, a readable attachment asks it and @ai is offered in the composer", async ({
  open,
}) => {
  const page = await open(
    native(
      [
        message(1, {
          content: "",
          attachments: [file(1, "계약서.pdf", "application/pdf"), file(2, "설치.exe", "application/octet-stream")],
        }),
      ],
      { routes: { "GET /ai/status": cases("api_call", "assistant status")[0]! } },
    ),
  );
  const r = row(page, 1);
  const ask = r.getByRole("button", { name: "AI에게 질문" });
  await expect(ask).toHaveCount(1);
  await expect(ask).toHaveAttribute("title", "계약서.pdf에 대해 AI에게 질문");
  await ask.click();
  await expect(page.getByRole("dialog", { name: "AI에게 질문" })).toContainText("계약서.pdf");
  await page.keyboard.press("Escape");

  const box = page.getByRole("textbox", { name: "#일반에 메시지 보내기" });
  await box.fill("@a");
  const list = page.getByRole("listbox", { name: "멘션" });
  await expect(list.getByRole("option", { name: /@ai/ })).toContainText(
    "AI 비서에게 묻기 — 이 대화방을 읽고 주제로 답합니다 (모두가 봄)",
  );
});

test("embeds show their card with a link through the opener, and a meeting-notes embed its card", async ({ open }) => {
  const page = await open(
    native([
      message(1, {
        content: "빌드 결과",
        embeds: [
          {
            author: { name: "배포 봇" },
            title: "배포 #42 성공",
            url: "https://ci.example.invalid/42",
            description: "**스테이징**에 올라갔습니다 <b>굵게</b>",
            fields: [
              { name: "브랜치", value: "main", inline: true },
              { name: "소요", value: 93 },
            ],
            footer: { text: "CI" },
          },
          { title: "스크립트 링크", url: "javascript:alert(1)" },
          { url: "qm-voice-note:0190a1b2-7000-4000-8000-000000000001" },
        ],
      }),
    ]),
  );
  const r = row(page, 1);
  const cards = r.getByTestId("embed");
  await expect(cards).toHaveCount(2);
  const first = cards.first();
  await expect(first).toContainText("배포 봇");
  await expect(first.locator("strong")).toHaveText("스테이징");
  // the server's HTML is text, never markup
  await expect(first).toContainText("<b>굵게</b>");
  await expect(first.locator("dt")).toHaveText(["브랜치", "소요"]);
  await expect(first.locator("dd")).toHaveText(["main", "93"]);
  await expect(first).toContainText("CI");
  await first.getByRole("link", { name: "배포 #42 성공" }).click();
  expect(await requests(page, "opener|open_url")).toEqual([{ url: "https://ci.example.invalid/42" }]);
  // an address that may not open leaves the title as text
  await expect(cards.nth(1).getByRole("link")).toHaveCount(0);
  await expect(cards.nth(1)).toHaveText("스크립트 링크");

  const note = r.getByTestId("voice-note-card");
  await expect(note).toHaveAttribute("data-note-id", "0190a1b2-7000-4000-8000-000000000001");
  await expect(note.getByRole("button", { name: "회의록 전체 보기" })).toBeVisible();
});

test("an album photo of one's own shows its keeping time in the viewer and is extended there", async ({ open }) => {
  const photo = (n: number) =>
    file(n, `사진${n}.jpg`, "image/jpeg", { retention: { expires_at: "2099-01-01T00:00:00Z", extensions: 0 } });
  const page = await open(
    native([message(1, { content: "", attachments: [photo(1), photo(2)] }, true)], {
      defaults: { preview_document: { bytes: PIXEL } },
      routes: {
        [`POST /attachments/${fileId(2)}/extend`]: { answer: { expires_at: "2099-01-31T00:00:00Z", extensions: 1 } },
      },
    }),
  );
  await row(page, 1).getByRole("button", { name: "사진2.jpg 크게 보기" }).click();
  const viewer = page.getByRole("dialog", { name: "사진2.jpg" });
  await expect(viewer).toContainText("만료 · 연장 0/3회");
  await viewer.getByRole("button", { name: "30일 연장" }).click();
  await expect(viewer).toContainText("2099년 1월 31일");
  await expect(viewer).toContainText("만료 · 연장 1/3회");
  // the album keeps the longer time when the photo is shown again
  await viewer.getByRole("button", { name: "이전 사진" }).click();
  await page.getByRole("dialog", { name: "사진1.jpg" }).getByRole("button", { name: "다음 사진" }).click();
  await expect(page.getByRole("dialog", { name: "사진2.jpg" })).toContainText("만료 · 연장 1/3회");
  const extends_ = (await requests(page, "api_call")).filter((a) => String(a.path).endsWith("/extend"));
  expect(extends_.map((a) => [a.path, a.body])).toEqual([[`/attachments/${fileId(2)}/extend`, { extensions: 0 }]]);
});
