// The workspace frame and the conversation view, in the browser against the fake native side.
import type { Page } from "@playwright/test";
import { cases, emit, event, expect, ready, requests, test } from "./fixtures";

const snapshot = ready as unknown as { d: { channels: { id: string }[] } };
const [GEN, , DM, VOICE] = snapshot.d.channels.map((c) => c.id) as [string, string, string, string];
const M2 = "01973c5e-8b00-7000-8000-000000000002";
const M3 = "01973c5e-8c00-7000-8000-000000000003";

const signedIn = {
  answers: {
    restore_session: cases("restore_session", "stored session"),
    list_messages: cases("list_messages", "newest page"),
  },
  defaults: { send_message: { ok: null }, send_typing: { ok: null } },
  // the assistant has nothing to suggest under the channel's messages
  routes: { "GET /ai/suggestions": { answer: [] } },
};

const deliver = (page: Page, payload: unknown) =>
  page.evaluate((p) => {
    const send = (window as any).__qmDeliver as (event: string, payload: unknown) => void;
    send("gateway://event", p);
  }, payload);

const switcher = (page: Page) => page.getByRole("dialog", { name: "사람, 채널, 메시지, 파일 검색" });
const item = (page: Page, id: string) => page.locator(`[data-testid="sidebar-item"][data-channel-id="${id}"]`);
const row = (page: Page, id: string) => page.locator(`[data-testid="message"][data-message-id="${id}"]`);

test("the sidebar lists the channels with their unread marks and switches channels", async ({ open }) => {
  const page = await open(signedIn);
  const sidebar = page.getByTestId("sidebar");
  await expect(sidebar.getByRole("heading", { name: "채널", exact: true })).toBeVisible();
  await expect(sidebar.getByRole("heading", { name: "다이렉트 메시지" })).toBeVisible();
  await expect(item(page, GEN)).toHaveAttribute("data-unread", "true");
  await expect(item(page, GEN).getByTestId("badge")).toHaveCount(0);
  await expect(item(page, DM)).toContainText("박준호");
  await expect(item(page, DM).getByTestId("badge")).toHaveText("1");

  await expect(page.getByTestId("channel-header")).toContainText("일반");
  await expect(page.getByTestId("message")).toHaveCount(2);
  await expect(page.getByTestId("day-divider")).toHaveCount(1);
  // read up to the first message: the divider stands before the other person's second
  const order = await page
    .locator('[data-testid="message-list"] [data-testid]')
    .evaluateAll((els) => els.map((e) => e.getAttribute("data-message-id") ?? e.getAttribute("data-testid")));
  expect(order.filter((x) => x !== "reaction")).toEqual([
    "day-divider",
    "01973c5e-8a00-7000-8000-000000000001",
    "new-divider",
    M2,
  ]);

  await item(page, DM).click();
  await expect(page.getByPlaceholder("박준호에 메시지 보내기")).toBeVisible();
  await expect(page.getByText("이 대화는 두 분만 볼 수 있습니다.", { exact: false })).toBeVisible();
  expect((await requests(page, "list_messages")).map((a) => a.channelId)).toEqual([GEN, DM]);
});

test("the composer sends text and replies with exactly the command's keys", async ({ open }) => {
  const page = await open(signedIn);
  const box = page.getByPlaceholder("#일반에 메시지 보내기");
  await box.fill("첫 줄");
  await box.press("Shift+Enter");
  await box.pressSequentially("둘째 줄");
  await box.press("Enter");
  await expect(box).toHaveValue("");
  await box.press("Enter"); // blank: nothing is sent

  await row(page, M2).hover();
  await row(page, M2).getByRole("button", { name: "답장" }).click();
  await expect(page.locator(".vq-reply-target")).toContainText("반갑습니다");
  await box.fill("네, 반갑습니다");
  await box.press("Enter");
  await expect(page.locator(".vq-reply-target")).toHaveCount(0);

  expect(await requests(page, "send_message")).toEqual([
    { channelId: GEN, content: "첫 줄\n둘째 줄", replyTo: null, threadId: null, alsoInChannel: false },
    { channelId: GEN, content: "네, 반갑습니다", replyTo: M2, threadId: null, alsoInChannel: false },
  ]);
  expect(await requests(page, "send_typing")).toEqual([{ channelId: GEN }]);
});

test("a reply to a message deleted meanwhile is refused", async ({ open }) => {
  const page = await open(signedIn);
  await row(page, M2).hover();
  await row(page, M2).getByRole("button", { name: "답장" }).click();
  await deliver(page, event("message_delete"));
  const box = page.getByPlaceholder("#일반에 메시지 보내기");
  await box.fill("답장");
  await box.press("Enter");
  await expect(page.getByRole("alert")).toHaveText("원문이 삭제되었습니다. 답장을 취소한 후 전송해 주세요.");
  await expect(box).toHaveValue("답장");
  expect(await requests(page, "send_message")).toEqual([]);
});

test("live events add, change and remove rows and show who is typing", async ({ open }) => {
  const page = await open(signedIn);
  await expect(page.getByTestId("message")).toHaveCount(2);

  await deliver(page, event("typing_start"));
  await expect(page.getByTestId("typing")).toHaveText("박준호님이 입력 중…");

  await deliver(page, event("message_create"));
  await expect(row(page, M3)).toContainText("@김민지 확인 부탁드려요");
  await expect(page.getByTestId("typing")).toHaveText("");

  await deliver(page, event("message_update"));
  await expect(row(page, M2)).toContainText("반갑습니다 (수정)");
  await expect(row(page, M2)).toContainText("(편집됨)");

  await deliver(page, event("message_delete"));
  await expect(row(page, M2)).toHaveCount(0);
  await expect(page.getByTestId("message")).toHaveCount(2);
});

test("a channel of 5,000 messages draws only a screenful and loads older pages at the top", async ({ open }) => {
  const hex = (n: number) => n.toString(16).padStart(12, "0");
  const base = (cases("list_messages", "newest page")[0]!.answer as object[])[1]!;
  const page5000 = Array.from({ length: 5000 }, (_, i) => ({
    ...base,
    id: `01973c5e-9000-7000-8000-${hex(i + 10)}`,
    content: `메시지 ${i}`,
    created_at: new Date(Date.parse("2026-06-02T00:00:00Z") + i * 60_000).toISOString(),
  }));
  const older = {
    ...base,
    id: `01973c5e-9000-7000-8000-${hex(1)}`,
    content: "가장 오래된 글",
    created_at: "2026-06-01T00:00:00Z",
  };
  const page = await open({
    ...signedIn,
    answers: { ...signedIn.answers, list_messages: [{ answer: page5000 }, { answer: [older], delayMs: 400 }] },
  });
  const list = page.getByTestId("message-list");
  await expect(page.getByText("메시지 4999", { exact: true })).toBeVisible();
  const drawn = await page.getByTestId("message").count();
  expect(drawn).toBeGreaterThan(0);
  expect(drawn).toBeLessThan(100);

  const first = page.getByText("메시지 0", { exact: true });
  await list.evaluate((el) => (el.scrollTop = 0));
  await expect(first).toBeVisible();
  const before = (await first.boundingBox())!.y;
  await expect(page.getByText("#일반 채널의 맨 처음입니다.")).toBeAttached();
  await expect(page.getByText("가장 오래된 글")).toBeAttached();
  // the prepended page goes above the view: the message that was on screen stays put
  await expect.poll(async () => Math.abs((await first.boundingBox())!.y - before)).toBeLessThan(4);
  const asked = await requests(page, "list_messages");
  expect(asked.at(-1)).toEqual({ channelId: GEN, before: page5000[0]!.id, after: null, around: null });
});

test("Ctrl+K and the search button open the quick switcher, which opens a person's conversation", async ({ open }) => {
  const page = await open(signedIn);
  await expect(page.getByTestId("message")).toHaveCount(2);
  const switcher = page.getByRole("dialog", { name: "사람, 채널, 메시지, 파일 검색" });
  await page.keyboard.press("Control+k");
  await expect(switcher).toBeVisible();
  await expect(switcher.getByText("↑↓ 선택 · Enter 열기 · Esc 닫기")).toBeVisible();
  await page.keyboard.press("Control+k");
  await expect(switcher).toHaveCount(0);

  await page.getByRole("button", { name: "사람, 채널, 메시지, 파일 검색" }).click();
  await expect(switcher.getByRole("option").last()).toHaveText(/상세 검색 및 최근 검색어/);
  await switcher.getByRole("combobox").fill("박준");
  await expect(switcher.getByRole("option")).toHaveText(["“박준” 전체 검색", /박준호/]);
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await expect(switcher).toHaveCount(0);
  await expect(page.getByPlaceholder("박준호에 메시지 보내기")).toBeVisible();
  // the existing direct message is opened, not a new one
  expect(await requests(page, "open_dm")).toEqual([]);

  await page.keyboard.press("Control+g");
  await switcher.getByRole("combobox").fill("개발");
  await page.keyboard.press("Escape");
  await expect(switcher).toHaveCount(0);
});

test("a reaction shows who gave it and pressing it takes the user's own back", async ({ open }) => {
  const page = await open(signedIn);
  await expect(page.getByTestId("message")).toHaveCount(2);
  await deliver(page, event("reaction_update"));
  const M1 = "01973c5e-8a00-7000-8000-000000000001";
  const reaction = row(page, M1).getByTestId("reaction");
  await expect(reaction).toHaveText("👍 2");
  await expect(reaction).toHaveAttribute("aria-pressed", "true");
  await expect(reaction).toHaveAttribute("title", "나, 박준호님이 👍 반응");
  await reaction.click();
  await expect
    .poll(async () => (await requests(page, "api_call")).filter((a) => String(a.path).includes("/reactions/")))
    .toEqual([
      {
        method: "DELETE",
        path: `/channels/${GEN}/messages/${M1}/reactions/${encodeURIComponent("👍")}`,
        query: null,
        body: null,
      },
    ]);
});

test("the switcher's search entry opens the search view, which searches messages and files", async ({ open }) => {
  const hit = (cases("list_messages", "newest page")[0]!.answer as object[])[1]!;
  const page = await open({
    ...signedIn,
    routes: {
      "GET /search": { answer: { messages: [hit], total: 1 } },
      "GET /search/files": { answer: { files: [] } },
    },
  });
  await expect(page.getByTestId("message")).toHaveCount(2);
  await page.keyboard.press("Control+k");
  const switcher = page.getByRole("dialog", { name: "사람, 채널, 메시지, 파일 검색" });
  await switcher.getByRole("combobox").fill("반갑");
  await page.keyboard.press("Enter");
  await expect(switcher).toHaveCount(0);
  const view = page.getByRole("region", { name: "검색" });
  await expect(view.getByRole("searchbox")).toHaveValue("반갑");
  await expect(view.getByTestId("search-message")).toHaveText("박준호 반갑습니다");
  await expect(view.locator("mark")).toHaveText("반갑");
  const searched = (await requests(page, "api_call")).filter((a) => String(a.path).startsWith("/search"));
  expect(searched).toEqual([
    { method: "GET", path: "/search", query: { q: "반갑", limit: 20, offset: 0 }, body: null },
    { method: "GET", path: "/search/files", query: { q: "반갑", limit: 20, offset: 0 }, body: null },
  ]);

  // the period filter appends its first day; the start screen shows once the query is cleared
  await view.getByRole("combobox", { name: "기간" }).selectOption("오늘");
  await expect.poll(async () => (await requests(page, "api_call")).filter((a) => a.path === "/search").length).toBe(2);
  const last = (await requests(page, "api_call")).filter((a) => a.path === "/search").at(-1)!;
  expect((last.query as { q: string }).q).toMatch(/^반갑 after:\d{4}-\d{2}-\d{2}$/);
  await view.getByRole("searchbox").fill("");
  await view.getByRole("searchbox").press("Enter");
  await expect(view.getByText("무엇을 찾고 있나요?")).toBeVisible();
  await expect(view.getByRole("button", { name: "반갑" })).toBeVisible();

  await page.locator(`[data-testid="sidebar-item"][data-channel-id="${GEN}"]`).click();
  await expect(page.getByTestId("channel-header")).toContainText("일반");
});

test("a new mention raises the channel's badge, the unread button and the tray count", async ({ open }) => {
  const page = await open(signedIn);
  const unread = page.getByTitle("앱 아이콘에 표시된 안 읽은 메시지");
  // the direct message's 1 and the followed thread's 2
  await expect(unread).toHaveText("3안 읽음");
  await expect.poll(async () => (await requests(page, "set_tray_unread")).at(-1)).toEqual({ count: 3 });
  // away from the general channel, so that its read mark does not clear the mention at once
  await item(page, VOICE).click();
  await deliver(page, event("message_create"));
  await expect(item(page, GEN).getByTestId("badge")).toHaveText("1");
  await expect(item(page, GEN)).toHaveAttribute("data-unread", "true");
  await expect(unread).toHaveText("4안 읽음");
  await expect.poll(async () => (await requests(page, "set_tray_unread")).at(-1)).toEqual({ count: 4 });
});

test("the newest message in view marks the channel read, once", async ({ open }) => {
  const page = await open(signedIn);
  await expect(item(page, GEN)).toHaveAttribute("data-unread", "true");
  await expect(item(page, GEN)).not.toHaveAttribute("data-unread", "true", { timeout: 3000 });
  const marks = (await requests(page, "api_call")).filter((a) => String(a.path).endsWith("/read"));
  expect(marks).toEqual([cases("api_call", "read mark")[0]!.args]);
});

test("the unread button lists what the tray counts and marks it all read", async ({ open }) => {
  const M1 = "01973c5e-8a00-7000-8000-000000000001";
  const page = await open({
    ...signedIn,
    routes: {
      "GET /users/@me/unread": { answer: { reads: [] } },
      [`POST /channels/${DM}/read`]: { answer: null },
      [`POST /channels/${GEN}/messages/${M1}/read`]: { answer: null },
    },
  });
  await page.getByRole("button", { name: "3안 읽음" }).click();
  const dialog = page.getByRole("dialog", { name: "안 읽은 메시지 3개" });
  await expect(dialog.getByRole("listitem")).toHaveText([/다이렉트 메시지\s*박준호\s*1/, /주제 답글\s*일반\s*2/]);
  await dialog.getByRole("button", { name: "목록의 대화 모두 읽음" }).click();
  await expect(dialog).toHaveCount(0);
  const asked = (await requests(page, "api_call")).filter(
    (a) => a.path !== "/version" && !String(a.path).endsWith(`${GEN}/read`),
  );
  expect(asked.filter((a) => a.method === "POST")).toEqual([
    { method: "POST", path: `/channels/${DM}/read`, query: null, body: { message_id: M3, force: false } },
    { method: "POST", path: `/channels/${GEN}/messages/${M1}/read`, query: null, body: null },
  ]);
  expect(asked.some((a) => a.path === "/users/@me/unread")).toBe(true);
});

test("Ctrl+Shift+F opens the search view with its field focused, and a tip inserts its operator", async ({ open }) => {
  const page = await open(signedIn);
  await expect(page.getByTestId("message")).toHaveCount(2);
  await page.keyboard.press("Control+Shift+F");
  const view = page.getByRole("region", { name: "검색" });
  await expect(view.getByText("무엇을 찾고 있나요?")).toBeVisible();
  await expect(view.getByRole("searchbox")).toBeFocused();
  await view.getByRole("button", { name: /has:파일/ }).click();
  await expect(view.getByRole("searchbox")).toHaveValue("has:파일");
});

test("Ctrl+Shift+A, T and O toggle the activity and threads views and the organisation panel", async ({ open }) => {
  const page = await open(signedIn);
  await expect(page.getByTestId("message")).toHaveCount(2);
  const activity = page.getByRole("region", { name: "활동" });
  const threads = page.getByRole("region", { name: "주제" });
  const org = page.locator('[data-panel="org"]');

  await page.keyboard.press("Control+Shift+A");
  await expect(activity).toBeVisible();
  await expect(page.getByTestId("message")).toHaveCount(0);
  await page.keyboard.press("Control+Shift+A");
  await expect(activity).toHaveCount(0);
  await expect(page.getByTestId("message")).toHaveCount(2);

  // from one view straight to the other, and back to the channel
  await page.keyboard.press("Control+Shift+A");
  await page.keyboard.press("Control+Shift+T");
  await expect(threads).toBeVisible();
  await expect(activity).toHaveCount(0);
  await page.keyboard.press("Control+Shift+T");
  await expect(page.getByTestId("message")).toHaveCount(2);

  await page.keyboard.press("Control+Shift+O");
  await expect(org).toBeVisible();
  await page.keyboard.press("Control+Shift+O");
  await expect(org).toHaveCount(0);

  // not while a dialog is open: here the quick switcher
  await page.keyboard.press("Control+k");
  await expect(switcher(page)).toBeVisible();
  await page.keyboard.press("Control+Shift+A");
  await page.keyboard.press("Control+Shift+O");
  await page.keyboard.press("Escape");
  await expect(switcher(page)).toHaveCount(0);
  await expect(activity).toHaveCount(0);
  await expect(org).toHaveCount(0);
  await expect(page.getByTestId("message")).toHaveCount(2);
});

test("no workspace shortcut acts while the bulk channel manager is open", async ({ open }) => {
  const page = await open(signedIn);
  await expect(page.getByTestId("message")).toHaveCount(2);
  await page.locator('[data-testid="section-menu"][data-section="channels"]').click();
  await page.getByRole("menuitem", { name: "채널 일괄 관리" }).click();
  const manager = page.getByRole("dialog", { name: "채널 일괄 관리" });
  await expect(manager).toBeVisible();
  for (const keys of ["Control+k", "Control+g", "Control+Shift+F", "Control+Shift+A", "Control+Shift+O"]) {
    await page.keyboard.press(keys);
  }
  await expect(switcher(page)).toHaveCount(0);
  await expect(page.getByRole("region", { name: "검색" })).toHaveCount(0);
  await expect(page.getByRole("region", { name: "활동" })).toHaveCount(0);
  await expect(page.locator('[data-panel="org"]')).toHaveCount(0);

  // closed again, the same key works
  await manager.getByRole("button", { name: "닫기" }).click();
  await page.keyboard.press("Control+k");
  await expect(switcher(page)).toBeVisible();
});

/** Loses the connection for three seconds, long enough for its details to open. */
async function lostConnection(page: Page) {
  await page.clock.runFor(500);
  await expect(page.getByTestId("sidebar")).toBeVisible();
  await emit(page, "gateway://status", "disconnected");
  await page.clock.runFor(3000);
  return { page, dialog: page.getByRole("dialog", { name: "서버와 연결이 끊겼습니다" }) };
}

test("the time offline counts from the loss of the connection, through every retry, until it is back", async ({
  open,
}) => {
  const { page, dialog } = await lostConnection(await open(signedIn, true));
  const lost = dialog.locator("dt", { hasText: "끊긴 시간" }).locator("+ dd");
  await expect(lost).toHaveText("3초");
  // the gateway retries: connecting, failing, waiting, again
  for (let i = 1; i <= 3; i++) {
    await emit(page, "gateway://status", "connecting");
    await page.clock.runFor(1000);
    await emit(page, "gateway://retry", { attempt: i, delay_ms: 4000 });
    await emit(page, "gateway://status", "disconnected");
    await page.clock.runFor(4000);
  }
  await expect(lost).toHaveText("18초");
  await expect(dialog.locator("dt", { hasText: "시도" }).locator("+ dd")).toHaveText("3번 실패");
  await emit(page, "gateway://status", "connected");
  await expect(page.getByText("다시 연결되었습니다")).toBeVisible();
  // a new loss counts from its own start
  await emit(page, "gateway://status", "disconnected");
  await page.clock.runFor(4000);
  await expect(lost).toHaveText("4초");
});

test("the connection details close on Escape and a press beside them, and open again from the strip", async ({
  open,
}) => {
  const { page, dialog } = await lostConnection(await open(signedIn, true));
  const more = page.getByRole("button", { name: "자세히" });
  for (const close of [
    () => dialog.getByRole("button", { name: "닫기" }).press("Escape"),
    () => page.locator(".vq-overlay").click({ position: { x: 5, y: 300 } }),
  ]) {
    await expect(dialog).toBeVisible();
    await close();
    await expect(dialog).toHaveCount(0);
    await more.click();
  }
  await expect(dialog).toBeVisible();
});

test("a press on the top bar or the sidebar header moves the window, a press on their buttons does not", async ({
  open,
}) => {
  const page = await open({ ...signedIn, defaults: { ...signedIn.defaults, "window|start_dragging": { ok: null } } });
  const drags = async () => (await requests(page, "window|start_dragging")).length;
  await page.getByRole("button", { name: "사람, 채널, 메시지, 파일 검색" }).click();
  await expect(switcher(page)).toBeVisible();
  await page.keyboard.press("Escape");
  expect(await drags()).toBe(0);
  for (const [n, press] of [
    [1, () => page.locator(".vq-topbar").dispatchEvent("mousedown", { button: 0 })],
    [2, () => page.locator(".vq-side-head .vq-brand").click()],
  ] as const) {
    await press();
    await expect.poll(drags).toBe(n);
  }
});

test("a message arriving at the end of the list slides in, unless the user prefers reduced motion", async ({
  open,
}) => {
  const animation = (page: Page, id: string) =>
    row(page, id).evaluate((el) => [getComputedStyle(el).animationName, getComputedStyle(el).animationDuration]);
  for (const [motion, expected] of [
    ["no-preference", ["vq-arrive", "0.22s"]],
    ["reduce", ["none", "0s"]],
  ] as const) {
    const page = await open(signedIn);
    await page.emulateMedia({ reducedMotion: motion });
    await expect(page.getByTestId("message")).toHaveCount(2);
    expect(await animation(page, M2)).toEqual(["none", "0s"]);
    await deliver(page, event("message_create"));
    await expect(row(page, M3)).toBeVisible();
    expect(await animation(page, M3)).toEqual(expected);
    expect(await animation(page, M2)).toEqual(["none", "0s"]);
  }
});
