// Picking and sending files in both modes, and the transfer list, against the fake native side.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "@playwright/test";
import { ASSISTANT_OFF, cases, expect, requests, test, type Native } from "./fixtures";

const GEN = "0190a1b2-1000-4000-8000-0000000000c1";
const DM = "0190a1b2-1000-4000-8000-0000000000d1";
const DOC = cases("pick_files", "one file")[0]!.answer as { token: string }[];
const transferEvents = (
  JSON.parse(
    fs.readFileSync(
      path.resolve(
        path.dirname(fileURLToPath(import.meta.url)),
        "../../../../../tests/fixtures/contract/events/transfer-event.json",
      ),
      "utf8",
    ),
  ) as { payloads: unknown[] }
).payloads;

const native = (extra: Native = {}): Native => ({
  ...extra,
  answers: {
    restore_session: cases("restore_session", "stored session"),
    list_messages: cases("list_messages", "newest page"),
    pick_files: cases("pick_files", "one file"),
    client_config: cases("client_config", "config"),
    ...extra.answers,
  },
  defaults: {
    send_files: { ok: null },
    send_typing: { ok: null },
    forget_files: { ok: null },
    // picked images' thumbnails: none unless a test gives the bytes
    preview_picked: { err: "미리보기를 만들 수 없습니다" },
    ...extra.defaults,
  },
});

const emit = (page: Page, event: string, payload: unknown) =>
  page.evaluate(([e, p]) => ((window as any).__qmDeliver as (e: string, p: unknown) => void)(e, p), [
    event,
    payload,
  ] as const);

test("in a direct message a document goes directly by default, with the dialog's message", async ({ open }) => {
  // without the assistant, the server's card says only that the file waits there
  const page = await open(native({ routes: ASSISTANT_OFF }));
  await page.locator(`[data-testid="sidebar-item"][data-channel-id="${DM}"]`).click();
  await page.getByRole("button", { name: "파일 첨부" }).click();
  const dialog = page.getByRole("dialog", { name: "@박준호에 파일 보내기" });
  await expect(dialog).toBeVisible();
  await expect(dialog.getByText("회의록.docx")).toBeVisible();
  await expect(dialog.getByRole("radio", { name: /직접 전송/ })).toBeChecked();
  await expect(dialog.getByText("상대방이 받을 때까지 앱을 열어 두세요.")).toBeVisible();
  await expect(dialog.getByText("앱을 닫아도 상대방이 내려받을 수 있습니다.")).toBeVisible();
  await dialog.getByRole("textbox").fill("자료 공유합니다");
  await dialog.getByRole("button", { name: /^직접 보내기 · 1개, 20KB$/ }).click();
  await expect(dialog).toHaveCount(0);
  expect(await requests(page, "send_files")).toEqual([
    {
      channelId: DM,
      tokens: [DOC[0]!.token],
      mode: "p2p",
      content: "자료 공유합니다",
      replyTo: null,
      threadId: null,
      alsoInChannel: false,
    },
  ]);
});

test("with the assistant available, the server card says a document can be asked about", async ({ open }) => {
  const page = await open(native({ routes: { "GET /ai/status": cases("api_call", "assistant status")[0]! } }));
  await page.locator(`[data-testid="sidebar-item"][data-channel-id="${DM}"]`).click();
  await page.getByRole("button", { name: "파일 첨부" }).click();
  const dialog = page.getByRole("dialog", { name: "@박준호에 파일 보내기" });
  await expect(dialog.getByText("업로드한 문서에 대해 AI에게 질문할 수 있습니다.")).toBeVisible();
  await expect(dialog.getByText("앱을 닫아도 상대방이 내려받을 수 있습니다.")).toHaveCount(0);
});

test("choosing server upload in a direct message, and a channel that offers only the server", async ({ open }) => {
  const page = await open(
    native({ answers: { pick_files: [...cases("pick_files", "one file"), ...cases("pick_files", "one file")] } }),
  );
  await page.locator(`[data-testid="sidebar-item"][data-channel-id="${DM}"]`).click();
  await page.getByRole("button", { name: "파일 첨부" }).click();
  const dm = page.getByRole("dialog", { name: "@박준호에 파일 보내기" });
  await dm.getByRole("radio", { name: /서버 업로드/ }).check();
  await dm.getByRole("button", { name: /^서버에 올리기/ }).click();
  await expect(dm).toHaveCount(0);

  await page.locator(`[data-testid="sidebar-item"][data-channel-id="${GEN}"]`).click();
  await page.getByRole("button", { name: "파일 첨부" }).click();
  const ch = page.getByRole("dialog", { name: "#일반에 파일 보내기" });
  await expect(ch.getByRole("radio")).toHaveCount(0);
  await ch.getByRole("button", { name: /^서버에 올리기/ }).click();
  await expect(ch).toHaveCount(0);
  expect((await requests(page, "send_files")).map((a) => [a.channelId, a.mode, a.tokens])).toEqual([
    [DM, "server", [DOC[0]!.token]],
    [GEN, "server", [DOC[0]!.token]],
  ]);
});

test("a pasted image goes inline and is pasted in order before one server send with the text", async ({ open }) => {
  const page = await open(native({ defaults: { begin_paste: { ok: "paste-token" }, append_paste: { ok: null } } }));
  const box = page.getByPlaceholder("#일반에 메시지 보내기");
  await box.focus();
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(1_500_000)], "화면.png", { type: "image/png" }));
    const el = document.activeElement!;
    el.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await expect(page.locator(".vq-inline-images")).toContainText("화면.png");
  await box.fill("캡처입니다");
  await box.press("Enter");
  await expect(page.locator(".vq-inline-images")).toHaveCount(0);
  expect(await requests(page, "begin_paste")).toEqual([
    { name: "화면.png", size: 1_500_000, contentType: "image/png" },
  ]);
  const chunks = (
    await page.evaluate(() => (window as any).__fake.log as { cmd: string; headers?: Record<string, string> }[])
  )
    .filter((r) => r.cmd === "append_paste")
    .map((r) => r.headers?.["x-offset"]);
  expect(chunks).toEqual(["0", "1048576"]);
  expect(await requests(page, "send_files")).toEqual([
    {
      channelId: GEN,
      tokens: ["paste-token"],
      mode: "server",
      content: "캡처입니다",
      replyTo: null,
      threadId: null,
      alsoInChannel: false,
    },
  ]);
});

test("transfer events show a card with its status, and a finished one goes after a while", async ({ open }) => {
  const page = await open(native(), true);
  await page.clock.runFor(500);
  await expect(page.getByTestId("sidebar")).toBeVisible();
  const [started, progress, route, completed] = transferEvents;
  await emit(page, "transfer://event", started);
  const card = page.getByTestId("transfer");
  await expect(card).toContainText("설계안.pdf");
  await expect(card).toContainText("P2P");
  await expect(card).toContainText("박준호와 안전한 연결을 만드는 중…");
  await emit(page, "transfer://event", route);
  await expect(card).toContainText("서버 경유");
  await expect(card).toContainText("암호화");
  await page.clock.runFor(1000);
  await emit(page, "transfer://event", progress);
  await expect(card).toContainText("박준호에게서 암호화해서 받는 중 · 49%");
  await expect(card.getByRole("button", { name: "취소" })).toBeVisible();
  await emit(page, "transfer://event", completed);
  await expect(card).toContainText("완료");
  await page.clock.runFor(7000);
  await expect(card).toHaveCount(0);
});

test("a text attachment in EUC-KR opens in the preview through its loader, with no policy violation", async ({
  open,
}) => {
  const withFile = (cases("list_messages", "newest page")[0]!.answer as Record<string, unknown>[]).map((m, i) =>
    i === 1
      ? {
          ...m,
          attachments: [
            { id: "0190a1b2-4000-4000-8000-000000000009", filename: "메모.txt", size: 21, content_type: "text/plain" },
            {
              id: "0190a1b2-4000-4000-8000-00000000000a",
              filename: "압축.zip",
              size: 30,
              content_type: "application/zip",
            },
          ],
        }
      : m,
  );
  const page = await open(
    native({
      answers: {
        list_messages: [{ answer: withFile }],
        // "회의 메모: 한글 파일" in EUC-KR
        preview_document: [{ error: "잠시 후 다시 시도하세요" }, { answerBytes: "yLjAxyC43rjwOiDH0bHbIMbEwM8=" }],
      },
    }),
  );
  await expect(page.getByText("압축.zip")).toBeVisible();
  await expect(page.getByRole("button", { name: "압축.zip 미리보기" })).toHaveCount(0);
  await page.getByRole("button", { name: "메모.txt 미리보기" }).click();
  const dialog = page.getByRole("dialog", { name: "메모.txt" });
  await expect(dialog).toContainText("미리보기를 열지 못했습니다. 잠시 후 다시 시도하세요");
  await dialog.getByRole("button", { name: "다시 시도" }).click();
  await expect(dialog.locator("pre")).toHaveText("회의 메모: 한글 파일");
  expect(await requests(page, "preview_document")).toEqual([
    { attachmentId: "0190a1b2-4000-4000-8000-000000000009", library: false, noticeId: null },
    { attachmentId: "0190a1b2-4000-4000-8000-000000000009", library: false, noticeId: null },
  ]);
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
});

test("after a partial photo send the sent photos leave the dialog and the retry posts what is left", async ({
  open,
}) => {
  const token = (i: number) => `c8a1f3a0-6d0e-4d2b-9a5e-${String(i).padStart(12, "0")}`;
  const picked = Array.from({ length: 12 }, (_, i) => ({
    token: token(i),
    name: `사진${i}.jpg`,
    size: 1000,
    content_type: "image/jpeg",
  }));
  const attachment = (t: unknown) => `0190a1b2-4000-4000-8000-${String(t).slice(-12)}`;
  const page = await open(
    native({
      answers: {
        pick_files: [{ answer: picked }],
        upload_picked: picked.map((f) => ({ answer: attachment(f.token) })),
      },
      routes: { [`POST /channels/${GEN}/messages`]: [{ answer: null }, { error: "연결 끊김" }, { answer: null }] },
    }),
  );
  await page.getByRole("button", { name: "파일 첨부" }).click();
  const dialog = page.getByRole("dialog", { name: "#일반에 파일 보내기" });
  await dialog.getByRole("textbox").fill("워크숍 사진");
  await dialog.getByRole("button", { name: /^서버에 올리기 · 12개/ }).click();
  await expect(dialog.getByRole("alert")).toHaveText("10장 전송 완료 · 2장 남음. 연결 끊김");
  await expect(dialog.getByRole("listitem")).toHaveText([/사진10\.jpg/, /사진11\.jpg/]);
  await dialog.getByRole("listitem").filter({ hasText: "사진10.jpg" }).getByRole("button", { name: "빼기" }).click();
  await dialog.getByRole("button", { name: /^남은 사진 다시 보내기 · 1개/ }).click();
  await expect(dialog).toHaveCount(0);
  const posts = (await requests(page, "api_call"))
    .filter((a) => a.path === `/channels/${GEN}/messages`)
    .map((a) => a.body as { content: string; attachment_ids: string[] });
  expect(posts.map((b) => [b.content, b.attachment_ids])).toEqual([
    ["워크숍 사진", picked.slice(0, 10).map((f) => attachment(f.token))],
    ["", picked.slice(10).map((f) => attachment(f.token))],
    ["", [attachment(token(11))]],
  ]);
});

test("a file taken out of the send dialog and an image taken out of the composer are released", async ({ open }) => {
  const image = {
    token: "c8a1f3a0-6d0e-4d2b-9a5e-00000000000a",
    name: "화면.png",
    size: 1000,
    content_type: "image/png",
  };
  const page = await open(
    native({ answers: { pick_files: [{ answer: [image] }, ...cases("pick_files", "one file")] } }),
  );
  await page.getByRole("button", { name: "파일 첨부" }).click();
  await page.getByRole("button", { name: "화면.png 빼기" }).click();
  await expect(page.locator(".vq-inline-images")).toHaveCount(0);
  await expect.poll(() => requests(page, "forget_files")).toEqual([{ tokens: [image.token] }]);

  await page.getByRole("button", { name: "파일 첨부" }).click();
  const dialog = page.getByRole("dialog", { name: "#일반에 파일 보내기" });
  await dialog.getByRole("button", { name: "빼기" }).click();
  await expect(dialog.getByRole("listitem")).toHaveCount(0);
  await expect
    .poll(() => requests(page, "forget_files"))
    .toEqual([{ tokens: [image.token] }, { tokens: [DOC[0]!.token] }]);
});

test("in a direct message a file over the upload limit keeps both cards, the server's saying why it cannot", async ({
  open,
}) => {
  const big = { ...DOC[0]!, name: "영상.mp4", size: 5 * 1024 ** 3, content_type: "video/mp4" };
  const page = await open(native({ answers: { pick_files: [{ answer: [big] }] } }));
  await page.locator(`[data-testid="sidebar-item"][data-channel-id="${DM}"]`).click();
  await page.getByRole("button", { name: "파일 첨부" }).click();
  const dialog = page.getByRole("dialog", { name: "@박준호에 파일 보내기" });
  await expect(dialog.getByRole("radio", { name: /직접 전송/ })).toBeChecked();
  const server = dialog.getByRole("radio", { name: /서버 업로드/ });
  await expect(server).toBeDisabled();
  await expect(dialog.getByText("파일당 100MB까지 올릴 수 있습니다.")).toBeVisible();
  await dialog.getByRole("button", { name: /^직접 보내기/ }).click();
  await expect(dialog).toHaveCount(0);
  expect((await requests(page, "send_files")).map((a) => [a.mode, a.tokens])).toEqual([["p2p", [big.token]]]);
});

test("picked images show thumbnails read through the native side; other files show the file icon", async ({ open }) => {
  // a red pixel
  const PNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC";
  const image = { token: "c8a1f3a0-6d0e-4d2b-9a5e-00000000000b", name: "점.png", size: 70, content_type: "image/png" };
  const page = await open(
    native({
      answers: {
        pick_files: [{ answer: [image] }, ...cases("pick_files", "one file")],
        preview_picked: [{ answerBytes: PNG }],
      },
    }),
  );
  await page.getByRole("button", { name: "파일 첨부" }).click();
  const thumb = page.locator(".vq-inline-images .vq-picked-thumb img");
  await expect(thumb).toHaveAttribute("src", /^blob:/);
  await expect.poll(() => thumb.evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(1);
  expect(await requests(page, "preview_picked")).toEqual([{ token: image.token }]);

  // a document joins: the image moves into the dialog with its thumbnail, the document gets the icon
  await page.getByRole("button", { name: "파일 첨부" }).click();
  const dialog = page.getByRole("dialog", { name: "#일반에 파일 보내기" });
  const rows = dialog.getByRole("listitem");
  await expect(rows.filter({ hasText: "점.png" }).locator("img")).toHaveAttribute("src", /^blob:/);
  await expect(rows.filter({ hasText: "회의록.docx" }).locator("img")).toHaveCount(0);
  await expect(rows.filter({ hasText: "회의록.docx" }).locator('[data-icon="file"]')).toHaveCount(1);
  expect((await requests(page, "preview_picked")).map((a) => a.token)).not.toContain(DOC[0]!.token);
});

test("a transfer action that fails shows on the notice line above the list for 7 seconds", async ({ open }) => {
  const page = await open(native({ answers: { cancel_transfer: [{ error: "전송을 취소할 수 없습니다" }] } }), true);
  await page.clock.runFor(500);
  await expect(page.getByTestId("sidebar")).toBeVisible();
  await emit(page, "transfer://event", transferEvents[0]);
  const card = page.getByTestId("transfer");
  await card.getByRole("button", { name: "취소" }).click();
  const notice = page.locator(".vq-transfers").getByRole("alert");
  await expect(notice).toHaveText(/^전송을 취소할 수 없습니다/);
  await page.clock.runFor(6900);
  await expect(notice).toBeVisible();
  await page.clock.runFor(200);
  await expect(notice).toHaveCount(0);
  await expect(card).toBeVisible();
});
