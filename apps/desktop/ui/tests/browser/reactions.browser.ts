// Reactions from the hover bar and the picker, the thread panel's read mark and the banners
// above a row, in the browser against the fake native side.
import type { Page } from "@playwright/test";
import { answeredAs, cases, emit, event, expect, inChannel, requests, test, type Native } from "./fixtures";

test.use({ timezoneId: "Asia/Seoul" });

const GEN = "0190a1b2-1000-4000-8000-0000000000c1";
const ME = "0190a1b2-0000-4000-8000-000000000001";
const M1 = "01973c5e-8a00-7000-8000-000000000001";
const M2 = "01973c5e-8b00-7000-8000-000000000002";
const RECENT_KEY = `qm.recentReactions.v1.https://chat.quillmere.test.${ME}`;
const newest = cases("list_messages", "newest page")[0]!.answer as Record<string, unknown>[];
const threadPage = cases("api_call", "thread wrapped")[0]!;

const native = (extra: Native = {}): Native => inChannel(null, { defaults: { send_message: { ok: null } } }, extra);
const row = (page: Page, id: string) => page.locator(`[data-testid="message-list"] [data-message-id="${id}"]`);
const threadPanel = (page: Page) => page.locator('[data-testid="panel"][data-panel="thread"]');
const SAVED = '[data-banner="saved"]';
const THREAD_REPLY = '[data-banner="thread-reply"]';
const apiCalls = async (page: Page, suffix: string) =>
  (await requests(page, "api_call")).filter((a) => String(a.path).endsWith(suffix));

/** The emoji the row's hover bar offers, in order, with the pointer over the row. */
const quick = async (page: Page, id: string) => {
  await row(page, id).hover();
  return row(page, id)
    .locator(".vq-hover-bar button[aria-label$=' 반응 추가']")
    .evaluateAll((els) => els.map((e) => e.textContent));
};

test("a reaction picked from 반응 추가 is sent, joins the quick reactions, and another window's list is followed", async ({
  open,
  site,
}) => {
  const page = await open(
    native({
      routes: answeredAs("reaction on", `/channels/${GEN}/messages/${M2}/reactions/${encodeURIComponent("🚀")}`),
    }),
  );
  await expect(row(page, M2)).toBeVisible();
  expect(await quick(page, M2)).toEqual(["✅", "👍", "❤️", "🔥"]);

  await row(page, M2).hover();
  await row(page, M2).getByRole("button", { name: "반응 추가", exact: true }).click();
  const picker = page.getByRole("dialog", { name: "반응 추가" });
  await picker.getByRole("button", { name: "🚀", exact: true }).click();
  await expect(picker).toHaveCount(0);
  await expect
    .poll(() => apiCalls(page, encodeURIComponent("🚀")))
    .toEqual([
      {
        method: "PUT",
        path: `/channels/${GEN}/messages/${M2}/reactions/${encodeURIComponent("🚀")}`,
        query: null,
        body: null,
      },
    ]);
  await expect.poll(() => quick(page, M2)).toEqual(["✅", "👍", "❤️", "🔥", "🚀"]);
  expect(await page.evaluate((k) => localStorage.getItem(k), RECENT_KEY)).toBe('["🚀"]');

  // the user's own 👍 from the bar is taken back, and a fixed one never enters the recent list
  await emit(page, "gateway://event", event("reaction_update"));
  await expect(row(page, M1).getByTestId("reaction")).toHaveAttribute("aria-pressed", "true");
  await row(page, M1).hover();
  await row(page, M1).getByRole("button", { name: "👍 반응 추가" }).click();
  await expect
    .poll(() => apiCalls(page, encodeURIComponent("👍")))
    .toEqual([
      {
        method: "DELETE",
        path: `/channels/${GEN}/messages/${M1}/reactions/${encodeURIComponent("👍")}`,
        query: null,
        body: null,
      },
    ]);
  expect(await page.evaluate((k) => localStorage.getItem(k), RECENT_KEY)).toBe('["🚀"]');

  // another window of the page stores a new list: this one's bar follows
  const other = await page.context().newPage();
  await other.goto(site + "/app-icon.svg");
  await other.evaluate((k) => localStorage.setItem(k, '["🎉","👀","🦄"]'), RECENT_KEY);
  await expect.poll(() => quick(page, M2)).toEqual(["✅", "👍", "❤️", "🔥", "🎉", "👀"]);
  await other.close();
});

test("the thread panel marks its thread read only once the user rests at the bottom", async ({ open, page: tab }) => {
  await tab.clock.install();
  const reply = (threadPage.answer as { messages: Record<string, unknown>[] }).messages[0]!;
  const replies = Array.from({ length: 30 }, (_, i) => ({
    ...reply,
    id: `01973c5e-8a10-7000-8000-0000000001${String(i).padStart(2, "0")}`,
    content: `답글 ${i + 1}`,
    created_at: `2026-06-02T02:${String(i).padStart(2, "0")}:00Z`,
  }));
  const last = replies.at(-1)!.id;
  const readPath = `/channels/${GEN}/messages/${M1}/read`;
  const page = await open(
    native({
      routes: {
        [`GET /channels/${GEN}/messages/${M1}/thread`]: { answer: { messages: replies } },
        [`POST ${readPath}`]: { answer: null },
      },
    }),
  );
  // the direct message's 1 and the followed thread's 2
  const unread = page.getByTitle("앱 아이콘에 표시된 안 읽은 메시지");
  await expect(unread).toHaveText("3안 읽음");

  await row(page, M1).getByText("안녕하세요").click({ button: "right" });
  await page.getByRole("menu").getByRole("menuitem", { name: "주제 대화 열기" }).click();
  const panel = threadPanel(page);
  await expect(panel.getByText("답글 30", { exact: true })).toBeAttached();
  const body = panel.locator(".vq-panel-body");
  expect(await body.evaluate((el) => el.scrollHeight > el.clientHeight + 200)).toBe(true);

  // at the top of a long thread, opening and scrolling a little mark nothing
  await body.evaluate((el) => (el.scrollTop = 100));
  await page.clock.runFor(900);
  expect(await apiCalls(page, readPath)).toEqual([]);

  await body.evaluate((el) => (el.scrollTop = el.scrollHeight));
  await expect
    .poll(() => apiCalls(page, readPath))
    .toEqual([{ method: "POST", path: readPath, query: { through: last }, body: null }]);
  await expect(unread).toHaveText("1안 읽음");
});

test("rows carry the saved banner with its reminder and the thread-reply banner that opens the thread", async ({
  open,
}) => {
  const reply = {
    ...newest[1],
    id: "01973c5e-8c00-7000-8000-000000000003",
    content: "채널에도 올린 답글",
    created_at: "2026-06-02T01:40:00Z",
    thread_id: M1,
    also_in_channel: true,
  };
  const page = await open(
    inChannel([...newest, reply], {
      routes: { [`GET /channels/${GEN}/messages/${M1}/thread`]: { answer: { messages: [reply] } } },
    }),
  );
  // saved at sign-in without a reminder
  await expect(row(page, M1).locator(SAVED)).toHaveText("보관함에 저장됨");
  await expect(row(page, M1).locator(SAVED).locator('[data-icon="saved"]')).toHaveCount(1);
  await expect(row(page, M2).locator(SAVED)).toHaveCount(0);
  await emit(page, "gateway://event", {
    t: "saved_upsert",
    d: {
      id: "0190a1b2-9000-4000-8000-000000000002",
      message_id: M2,
      channel_id: GEN,
      note: null,
      remind_at: "2026-06-08T00:00:00Z",
      reminded_at: null,
      completed_at: null,
      created_at: "2026-06-02T01:00:00Z",
    },
  });
  await expect(row(page, M2).locator(SAVED)).toHaveText("보관함에 저장됨 · 6월 8일 오전 9:00 알림");

  const banner = row(page, reply.id).locator(THREAD_REPLY);
  await expect(banner).toHaveText("주제 대화에 남긴 글입니다 · 주제 대화 보기");
  await expect(banner.locator('[data-icon="thread"]')).toHaveCount(1);
  await expect(row(page, M2).locator(THREAD_REPLY)).toHaveCount(0);
  await banner.getByRole("button", { name: "주제 대화 보기" }).click();
  const inThread = threadPanel(page).locator(`[data-message-id="${reply.id}"]`);
  // inside the thread the reply says it went to the channel too, and needs no banner
  await expect(inThread).toContainText("채널에도 같이 올림");
  await expect(inThread.locator(THREAD_REPLY)).toHaveCount(0);
  expect(await apiCalls(page, "/thread")).toHaveLength(1);
});
