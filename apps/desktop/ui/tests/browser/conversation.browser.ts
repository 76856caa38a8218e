// The message menu, editing, deleting, the thread panel and the members panel, in the browser
// against the fake native side.
import type { Page } from "@playwright/test";
import {
  ASSISTANT_OFF,
  cases,
  emit,
  inChannel,
  event,
  eventPayloads,
  expect,
  ready,
  requests,
  test,
  type Native,
} from "./fixtures";

const GEN = "0190a1b2-1000-4000-8000-0000000000c1";
const DM = "0190a1b2-1000-4000-8000-0000000000d1";
const M1 = "01973c5e-8a00-7000-8000-000000000001";
const M2 = "01973c5e-8b00-7000-8000-000000000002";

const DM_IDS = ["01973c5e-8d00-7000-8000-000000000011", "01973c5e-8e00-7000-8000-000000000012"] as const;
const newest = cases("list_messages", "newest page")[0]!.answer as Record<string, unknown>[];

const native = (extra: Native = {}): Native => inChannel(null, { defaults: { send_message: { ok: null } } }, extra);

const row = (page: Page, id: string) => page.locator(`[data-testid="message"][data-message-id="${id}"]`);
const menu = (page: Page) => page.getByRole("menu");

async function openMenu(page: Page, id: string) {
  await row(page, id)
    .getByText(/안녕하세요|반갑습니다/)
    .click({ button: "right" });
  await expect(menu(page)).toBeVisible();
}

/** Opens the direct message, whose page holds the two DM_IDS messages; hiding is answered. */
async function openDm(open: (n: Native) => Promise<Page>): Promise<Page> {
  const dmPage = newest.map((m, i) => ({ ...m, id: DM_IDS[i], channel_id: DM }));
  const page = await open(
    native({
      answers: { list_messages: [cases("list_messages", "newest page")[0]!, { answer: dmPage }] },
      routes: { [`POST /channels/${DM}/messages/hide`]: { answer: null } },
    }),
  );
  await page.locator(`[data-testid="sidebar-item"][data-channel-id="${DM}"]`).click();
  return page;
}

test("the menu of one's own message edits it in place; of another's offers no editing", async ({ open }) => {
  // the assistant is off here, so the menu offers no translation
  const page = await open(native({ answers: { edit_message: cases("edit_message", "edit") }, routes: ASSISTANT_OFF }));
  await openMenu(page, M2);
  await expect(menu(page).getByRole("menuitem")).toHaveText([
    "메시지 전달",
    "답장",
    "주제 대화 열기",
    "나중에 알림 받기",
    "보관함에 저장",
    "할 일로 추가",
    "읽지 않음으로 표시",
    "텍스트 복사",
    "메시지 신고",
    "사용자 차단",
  ]);
  await page.keyboard.press("Escape");
  await expect(menu(page)).toHaveCount(0);

  await openMenu(page, M1);
  await menu(page).getByRole("menuitem", { name: "메시지 수정" }).click();
  const editor = row(page, M1).getByRole("textbox", { name: "메시지 수정" });
  await expect(editor).toHaveValue("안녕하세요");
  await expect(row(page, M1).getByText("Enter 저장 · Esc 취소")).toBeVisible();
  // unchanged text just closes the editor
  await editor.press("Enter");
  await expect(editor).toHaveCount(0);
  expect(await requests(page, "edit_message")).toEqual([]);

  await openMenu(page, M1);
  await menu(page).getByRole("menuitem", { name: "메시지 수정" }).click();
  await editor.fill("안녕하세요!");
  await editor.press("Enter");
  await expect(row(page, M1)).toContainText("안녕하세요!");
  await expect(row(page, M1)).toContainText("(편집됨)");
  expect(await requests(page, "edit_message")).toEqual([{ channelId: GEN, messageId: M1, content: "안녕하세요!" }]);
});

test("deleting one's own channel message asks first and sends the deletion", async ({ open }) => {
  const page = await open(native({ answers: { delete_message: cases("delete_message", "delete") } }));
  await row(page, M1).hover();
  await row(page, M1).getByRole("button", { name: "더 보기" }).click();
  await menu(page).getByRole("menuitem", { name: "메시지 삭제" }).click();
  const dialog = page.getByRole("dialog", { name: "메시지 삭제" });
  await expect(dialog.getByText("모두에게서 이 메시지를 삭제할까요?", { exact: true })).toBeVisible();
  await expect(dialog.getByRole("button")).toHaveText(["취소", "삭제"]);
  await dialog.getByRole("button", { name: "취소" }).click();
  await expect(dialog).toHaveCount(0);
  expect(await requests(page, "delete_message")).toEqual([]);

  await row(page, M1).hover();
  await row(page, M1).getByRole("button", { name: "더 보기" }).click();
  await menu(page).getByRole("menuitem", { name: "메시지 삭제" }).click();
  await dialog.getByRole("button", { name: "삭제", exact: true }).click();
  await expect(dialog).toHaveCount(0);
  expect(await requests(page, "delete_message")).toEqual([{ channelId: GEN, messageId: M1 }]);
});

test("in a direct message another's message can be hidden for oneself only", async ({ open }) => {
  const page = await openDm(open);
  await expect(page.getByPlaceholder("박준호에 메시지 보내기")).toBeVisible();
  await openMenu(page, DM_IDS[1]);
  await menu(page).getByRole("menuitem", { name: "메시지 삭제" }).click();
  const dialog = page.getByRole("dialog", { name: "메시지 삭제" });
  await expect(dialog).toContainText("나에게서 이 메시지를 삭제할까요? 대화 상대에게는 그대로 보입니다.");
  await expect(dialog.getByRole("button")).toHaveText(["취소", "나에게서 삭제"]);
  await dialog.getByRole("button", { name: "나에게서 삭제" }).click();
  await expect(row(page, DM_IDS[1])).toHaveCount(0);
  await expect(row(page, DM_IDS[0])).toHaveCount(1);
  const hides = (await requests(page, "api_call")).filter((a) => String(a.path).endsWith("/hide"));
  expect(hides).toEqual([
    { method: "POST", path: `/channels/${DM}/messages/hide`, query: null, body: { message_ids: [DM_IDS[1]] } },
  ]);
});

test("the thread panel shows the root and its replies and posts into the thread", async ({ open }) => {
  const page = await open(
    native({
      routes: {
        [`GET /channels/${GEN}/messages/${M1}/thread`]: cases("api_call", "thread wrapped")[0]!,
        [`PUT /channels/${GEN}/messages/${M1}/follow`]: { answer: null },
      },
    }),
  );
  await openMenu(page, M1);
  await menu(page).getByRole("menuitem", { name: "주제 대화 열기" }).click();
  const panel = page.locator('[data-testid="panel"][data-panel="thread"]');
  await expect(panel.getByRole("heading", { name: "주제 대화" })).toBeVisible();
  await expect(panel).toContainText("#일반");
  await expect(panel.getByTestId("message")).toHaveCount(2);
  await expect(panel.getByText("글 1개", { exact: true })).toBeVisible();
  await expect(panel).toContainText("주제에 답합니다");

  const box = panel.getByPlaceholder("이 주제에 대해 글 남기기…");
  await box.fill("확인했습니다");
  await box.press("Enter");
  await expect(box).toHaveValue("");
  await panel.getByRole("checkbox", { name: "채널에도 같이 올림" }).check();
  await box.fill("모두 보세요");
  await box.press("Enter");
  await expect(box).toHaveValue("");
  expect(await requests(page, "send_message")).toEqual([
    { channelId: GEN, content: "확인했습니다", replyTo: null, threadId: M1, alsoInChannel: false },
    { channelId: GEN, content: "모두 보세요", replyTo: null, threadId: M1, alsoInChannel: true },
  ]);

  await panel.getByRole("button", { name: "더 보기" }).first().click();
  await page.getByRole("menuitem", { name: "이 주제 새 글 알림 받기" }).click();
  await expect
    .poll(async () => (await requests(page, "api_call")).filter((a) => String(a.path).endsWith("/follow")))
    .toEqual([{ method: "PUT", path: `/channels/${GEN}/messages/${M1}/follow`, query: null, body: null }]);

  await panel.getByRole("button", { name: "더 보기" }).first().click();
  await page.getByRole("menuitem", { name: "채널에서 원래 글 보기" }).click();
  await expect(page.getByTestId("message-list").locator(`[data-message-id="${M1}"]`)).toHaveClass(/flash/);
  // the root flashes in the panel as well
  await expect(panel.locator(`[data-message-id="${M1}"]`)).toHaveClass(/flash/);

  // Escape in a composer holding a draft keeps the panel; an empty one lets it close
  await box.fill("초안");
  await box.press("Escape");
  await expect(panel).toBeVisible();
  await box.fill("");
  await box.press("Escape");
  await expect(panel).toHaveCount(0);
});

test("the members panel lists the channel's members in presence order and finds them", async ({ open }) => {
  const page = await open(native());
  await page.getByTestId("channel-header").getByTestId("member-stack").click();
  const panel = page.locator('[data-testid="panel"][data-panel="members"]');
  await expect(panel.getByRole("heading", { name: "멤버" })).toBeVisible();
  await expect(panel).toContainText("#일반 · 2명");
  await expect(panel.getByTestId("member-row")).toHaveCount(2);
  await panel.getByRole("textbox", { name: "멤버 찾기" }).fill("junho");
  await expect(panel.getByTestId("member-row")).toHaveText([/박준호/]);
  const asked = (await requests(page, "api_call")).filter((a) => String(a.path).endsWith("/members"));
  expect(asked[0]).toEqual({ method: "GET", path: `/channels/${GEN}/members`, query: null, body: null });
});

test("typing @ offers the members; Enter inserts the user name and the text goes out with it", async ({ open }) => {
  const page = await open(native());
  const box = page.getByPlaceholder("#일반에 메시지 보내기");
  await box.pressSequentially("확인 @ㅂ");
  const list = page.getByRole("listbox", { name: "멘션" });
  await expect(list.getByRole("option")).toHaveText([/박준호\s*@junho.park/]);
  await box.press("Enter");
  await expect(list).toHaveCount(0);
  await expect(box).toHaveValue("확인 @junho.park ");
  await box.pressSequentially("부탁해요 @zz");
  await expect(list).toHaveCount(0);
  await box.press("Backspace");
  await box.press("Backspace");
  // with MENTION_EVERYONE here, the broadcasts are offered too
  await expect(list.getByRole("option", { name: /@here/ })).toContainText("지금 활동 중인 채널 멤버에게 알림");
  await box.press("Escape");
  await expect(list).toHaveCount(0);
  await box.press("Backspace");
  await box.press("Enter");
  expect(await requests(page, "send_message")).toEqual([
    { channelId: GEN, content: "확인 @junho.park 부탁해요 ", replyTo: null, threadId: null, alsoInChannel: false },
  ]);
});

test("what is typed right after a mention is chosen, before the next frame is drawn, follows the mention", async ({
  open,
}) => {
  const page = await open(native());
  const box = page.getByPlaceholder("#일반에 메시지 보내기");
  await box.pressSequentially("확인 @ㅂ");
  await expect(page.getByRole("listbox", { name: "멘션" }).getByRole("option")).toHaveCount(1);
  // frames are held back until the test lets them go: the keys below come before the next one
  await page.evaluate(() => {
    const w = window as unknown as { __frames: FrameRequestCallback[] };
    w.__frames = [];
    window.requestAnimationFrame = (f) => w.__frames.push(f);
  });
  await box.press("Enter");
  await box.pressSequentially("부");
  await page.evaluate(() => {
    for (const f of (window as unknown as { __frames: FrameRequestCallback[] }).__frames) f(performance.now());
  });
  await box.pressSequentially("탁해요");
  await expect(box).toHaveValue("확인 @junho.park 부탁해요");
});

test("a table pasted from a web page goes into the composer as Markdown with its merged cell", async ({ open }) => {
  const page = await open(native());
  const box = page.getByPlaceholder("#일반에 메시지 보내기");
  await box.fill("표:");
  await box.evaluate((el: HTMLTextAreaElement) => {
    el.setSelectionRange(el.value.length, el.value.length);
    const data = new DataTransfer();
    data.setData("text/plain", "분기\t\n1\t2");
    data.setData(
      "text/html",
      "<table><tr><th colspan=2 style='text-align:center'>분기<br>실적</th></tr><tr><td>1</td><td>2 | 3</td></tr></table>",
    );
    el.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await expect(box).toHaveValue("표:\n\n| [](#span-2x1)분기<br>실적 |  |\n| :---: | :---: |\n| 1 | 2 \\| 3 |\n\n");
});

const SECTION = "0190a1b2-8000-4000-8000-000000000001";
const membershipCalls = async (page: Page) =>
  (await requests(page, "api_call")).filter((a) => a.path === `/channels/${GEN}/members/@me`);

test("the channel menu stars the channel; its details panel mutes it and moves it to a section", async ({ open }) => {
  const page = await open(native({ routes: { [`PATCH /channels/${GEN}/members/@me`]: { answer: null } } }));
  const header = page.getByTestId("channel-header");
  await header.getByTestId("channel-menu").click();
  await expect(menu(page).getByRole("menuitem")).toHaveText([
    "채널 세부정보",
    "즐겨찾기에 추가",
    "알림 끄기",
    "채널 보관",
    "섹션으로 이동",
    "사람 추가",
    "#일반 나가기",
  ]);
  await menu(page).getByRole("menuitem", { name: "즐겨찾기에 추가" }).click();
  await expect(header.getByTitle("즐겨찾기됨")).toBeVisible();
  await expect(
    page
      .getByRole("region", { name: "즐겨찾기" })
      .first()
      .locator(`[data-testid="sidebar-item"][data-channel-id="${GEN}"]`),
  ).toBeVisible();

  await header.getByRole("button", { name: "일반" }).click();
  const panel = page.locator('[data-testid="panel"][data-panel="details"]');
  await expect(panel).toContainText("공개 채널 — 누구나 찾아서 참여할 수 있습니다");
  await expect(panel).toContainText("아직 지정된 관리자가 없습니다.");
  await expect(panel.getByRole("button", { name: "즐겨찾기됨" })).toHaveAttribute("aria-pressed", "true");
  await panel.getByRole("button", { name: "알림 켜짐" }).click();
  await expect(panel).toContainText("이 채널은 알림이 꺼져 있습니다. 나를 멘션한 메시지만 배지로 표시됩니다.");
  await expect(header.getByTitle("알림 꺼짐")).toBeVisible();

  await panel.getByRole("button", { name: "섹션으로 이동" }).click();
  const dialog = page.getByRole("dialog", { name: "섹션으로 이동" });
  await expect(dialog.getByRole("button", { name: "기본 위치로" })).toBeDisabled();
  await dialog.getByRole("button", { name: "즐겨찾기", exact: true }).click();
  await expect(dialog).toHaveCount(0);
  expect((await membershipCalls(page)).map((a) => [a.method, a.body])).toEqual([
    ["PATCH", { starred: true }],
    ["PATCH", { muted: true }],
    ["PATCH", { section_id: SECTION }],
  ]);
});

test("a channel manager deletes the channel only after confirming", async ({ open }) => {
  const managed = structuredClone(ready) as unknown as { d: { channels: { my_permissions: number }[] } };
  for (const c of managed.d.channels) c.my_permissions = 2 ** 35 - 1;
  const page = await open(
    native({
      answers: { delete_channel: cases("delete_channel", "delete") },
      afterSignIn: [
        ["gateway://status", "connected"],
        ["gateway://event", managed],
      ],
    }),
  );
  await page.getByTestId("channel-menu").click();
  await expect(menu(page).getByRole("menuitem", { name: "채널 설정" })).toBeVisible();
  await menu(page).getByRole("menuitem", { name: "채널 삭제" }).click();
  const dialog = page.getByRole("dialog", { name: "채널 삭제" });
  await expect(dialog).toContainText("#일반 채널을 삭제할까요?");
  await dialog.getByRole("button", { name: "취소" }).click();
  expect(await requests(page, "delete_channel")).toEqual([]);
  await page.getByTestId("channel-menu").click();
  await menu(page).getByRole("menuitem", { name: "채널 삭제" }).click();
  await dialog.getByRole("button", { name: "채널 삭제" }).click();
  await expect(dialog).toHaveCount(0);
  expect(await requests(page, "delete_channel")).toEqual([{ channelId: GEN }]);
});

const OTHER = "0190a1b2-0000-4000-8000-000000000002";
const SAVED = "0190a1b2-9000-4000-8000-000000000077";

test("saving a message with a reminder, adding it as a task and reporting it send their requests", async ({ open }) => {
  const item = { id: SAVED, message_id: M2, channel_id: GEN, note: null, remind_at: null, completed_at: null };
  const page = await open(
    native({
      routes: {
        "POST /users/@me/saved": { answer: item },
        [`PATCH /users/@me/saved/${SAVED}`]: { answer: { ...item, remind_at: "2026-06-08T00:00:00.000Z" } },
        "POST /gtd/tasks": { answer: { id: "t1", title: "", status: "inbox" } },
        [`POST /channels/${GEN}/messages/${M2}/reports`]: { answer: { duplicate: true } },
        [`PUT /users/@me/blocks/${OTHER}`]: { answer: null },
      },
    }),
  );
  const calls = async (path: string) => (await requests(page, "api_call")).filter((a) => a.path === path);

  await openMenu(page, M2);
  await menu(page).getByRole("menuitem", { name: "보관함에 저장" }).click();
  await openMenu(page, M2);
  await expect(menu(page).getByRole("menuitem", { name: "보관함에서 빼기" })).toBeVisible();
  await menu(page).getByRole("menuitem", { name: "나중에 알림 받기" }).click();
  const remind = page.getByRole("dialog", { name: "나중에 알림 받기" });
  await remind.getByRole("button", { name: "1시간 후" }).click();
  await expect(remind).toHaveCount(0);
  const saved = await calls("/users/@me/saved");
  expect(saved).toEqual([
    {
      method: "POST",
      path: "/users/@me/saved",
      query: null,
      body: { message_id: M2, channel_id: GEN, remind_at: null },
    },
  ]);
  const patched = await calls(`/users/@me/saved/${SAVED}`);
  expect(patched.map((a) => a.method)).toEqual(["PATCH"]);
  expect(Object.keys(patched[0]!.body as object)).toEqual(["remind_at"]);

  await openMenu(page, M2);
  await menu(page).getByRole("menuitem", { name: "할 일로 추가" }).click();
  const toast = page.getByRole("status").filter({ hasText: "할 일 수집함에 추가했습니다" });
  await expect(toast.getByRole("button", { name: "보기" })).toBeVisible();
  expect((await calls("/gtd/tasks"))[0]!.body).toEqual({ title: "", status: "inbox", channel_id: GEN, message_id: M2 });

  await openMenu(page, M2);
  await menu(page).getByRole("menuitem", { name: "메시지 신고" }).click();
  const report = page.getByRole("dialog", { name: "메시지 신고" });
  await report.getByRole("combobox", { name: "신고 사유" }).selectOption("other");
  const send = report.getByRole("button", { name: "신고하기" });
  await expect(send).toBeDisabled();
  await report.getByRole("textbox", { name: "상세 내용 (필수)" }).fill("반복된 광고");
  await send.click();
  await expect(report).toContainText("이미 신고한 메시지입니다.");
  expect((await calls(`/channels/${GEN}/messages/${M2}/reports`))[0]!.body).toEqual({
    reason: "other",
    details: "반복된 광고",
    edited_at: null,
  });
  await report.getByRole("button", { name: "사용자 차단" }).click();
  await expect(report).toContainText("님을 차단할까요?");
  await report.getByRole("button", { name: "차단", exact: true }).click();
  await expect(report).toContainText("차단한 사용자입니다.");
  expect((await calls(`/users/@me/blocks/${OTHER}`)).map((a) => a.method)).toEqual(["PUT"]);
});

test("forwarding sends the message to each chosen conversation and reports when all went", async ({ open }) => {
  const DEV = "0190a1b2-1000-4000-8000-0000000000c2";
  const page = await open(native({ routes: { [`POST /channels/${GEN}/messages/${M2}/forward`]: { answer: null } } }));
  await openMenu(page, M2);
  await menu(page).getByRole("menuitem", { name: "메시지 전달" }).click();
  const dialog = page.getByRole("dialog", { name: "메시지 전달" });
  await expect(dialog).toContainText("박준호님의 메시지 전달");
  await expect(dialog).not.toContainText("#일반");
  const button = dialog.getByRole("button", { name: "전달할 대화를 선택하세요" });
  await expect(button).toBeDisabled();
  await dialog.getByRole("textbox", { name: "이름, 아이디, 채널 검색" }).fill("#개");
  await dialog.getByRole("checkbox", { name: /#개발/ }).check();
  await dialog.getByRole("button", { name: "1곳에 전달" }).click();
  await expect(dialog).toContainText("1개 대화방에 전달했습니다.");
  const sent = (await requests(page, "api_call")).filter((a) => String(a.path).endsWith("/forward"));
  expect(sent).toEqual([
    {
      method: "POST",
      path: `/channels/${GEN}/messages/${M2}/forward`,
      query: null,
      body: { channel_id: DEV, edited_at: null, include_files: false },
    },
  ]);
  await dialog.getByRole("button", { name: "확인" }).click();
  await expect(dialog).toHaveCount(0);
});

test("in a direct message several messages are picked and hidden for oneself together", async ({ open }) => {
  const page = await openDm(open);
  await openMenu(page, DM_IDS[1]);
  await menu(page).getByRole("menuitem", { name: "여러 개 선택" }).click();
  const bar = page.getByRole("toolbar", { name: "여러 개 선택" });
  await expect(bar).toContainText("1개 선택");
  await row(page, DM_IDS[0]).getByRole("checkbox", { name: "선택" }).check();
  await expect(bar).toContainText("2개 선택");
  await bar.getByRole("button", { name: "나에게서 삭제" }).click();
  await expect(row(page, DM_IDS[0])).toHaveCount(0);
  await expect(row(page, DM_IDS[1])).toHaveCount(0);
  await expect(bar).toHaveCount(0);
  const hides = (await requests(page, "api_call")).filter((a) => String(a.path).endsWith("/hide"));
  expect(hides.map((a) => (a.body as { message_ids: string[] }).message_ids.sort())).toEqual([[...DM_IDS].sort()]);
});

test("the formatting bar and its shortcuts mark up the selected text before it is sent", async ({ open }) => {
  const page = await open(native());
  const box = page.getByRole("textbox", { name: "#일반에 메시지 보내기" });
  await box.fill("중요 공지");
  await box.press("Control+a");
  await page.getByRole("button", { name: "굵게 (⌘B)" }).click();
  await expect(box).toHaveValue("**중요 공지**");
  // the marked-up text stays selected, so a shortcut applies to it again
  await box.press("Control+Shift+X");
  await expect(box).toHaveValue("**~~중요 공지~~**");
  await box.press("End");
  await page.getByRole("button", { name: "체크리스트" }).click();
  await expect(box).toHaveValue("- [ ] **~~중요 공지~~**");
  await box.press("Enter");
  await expect
    .poll(() => requests(page, "send_message"))
    .toEqual([
      { channelId: GEN, content: "- [ ] **~~중요 공지~~**", replyTo: null, threadId: null, alsoInChannel: false },
    ]);
});

test("a scheduled draft is posted with its time and leaves the composer", async ({ open }) => {
  const page = await open(native({ routes: { [`POST /channels/${GEN}/scheduled`]: { answer: null } } }));
  const box = page.getByRole("textbox", { name: "#일반에 메시지 보내기" });
  await page.getByRole("button", { name: "예약 전송" }).click();
  await expect(page.getByText("예약할 메시지를 입력하세요")).toBeVisible();
  await box.fill("주간 보고 올려 주세요");
  await page.getByRole("button", { name: "예약 전송" }).click();
  const dialog = page.getByRole("dialog", { name: "예약 전송" });
  await dialog.getByLabel("보낼 시각").fill("2030-01-07T09:00");
  await dialog.getByRole("button", { name: "예약" }).click();
  await expect(dialog).toHaveCount(0);
  await expect(
    page.getByRole("status").filter({ hasText: "에 보낼 예정입니다 · 사이드바의 '예약 메시지'에서 관리" }),
  ).toBeVisible();
  await expect(box).toHaveValue("");
  const posted = (await requests(page, "api_call")).filter((a) => a.path === `/channels/${GEN}/scheduled`);
  expect(posted).toHaveLength(1);
  const { send_at, ...rest } = posted[0]!.body as Record<string, unknown>;
  expect(rest).toEqual({ content: "주간 보고 올려 주세요", thread_id: null, also_in_channel: false });
  expect(Date.parse(String(send_at))).toBe(new Date(2030, 0, 7, 9, 0).getTime());
  expect(await requests(page, "send_message")).toEqual([]);
});

test("a slash command runs on the server and its answer shows to this user only", async ({ open }) => {
  const answer = (event("ephemeral") as unknown as { d: unknown }).d;
  const page = await open(native({ routes: { [`POST /channels/${GEN}/commands`]: { answer } } }));
  const box = page.getByRole("textbox", { name: "#일반에 메시지 보내기" });
  await box.fill("/poll 점심 메뉴");
  await box.press("Enter");
  await expect(page.getByTestId("message-list")).toContainText("이 명령은 나에게만 보입니다.");
  await expect(box).toHaveValue("");
  const ran = (await requests(page, "api_call")).filter((a) => a.path === `/channels/${GEN}/commands`);
  expect(ran.map((a) => a.body)).toEqual([
    {
      command: "poll",
      text: "점심 메뉴",
      thread_id: null,
      tz_offset_minutes: await page.evaluate(() => new Date().getTimezoneOffset()),
    },
  ]);
  expect(await requests(page, "send_message")).toEqual([]);
});

test("switching channels five times leaves one message list, the open conversation's", async ({ open }) => {
  const page = await open(native());
  const DEV = "0190a1b2-1000-4000-8000-0000000000c2";
  const starts: [string, string][] = [
    [DEV, "#개발 채널의 맨 처음입니다."],
    [DM, "이 대화는 두 분만 볼 수 있습니다."],
    [GEN, "안녕하세요"],
    [DEV, "#개발 채널의 맨 처음입니다."],
    [DM, "이 대화는 두 분만 볼 수 있습니다."],
  ];
  for (const [id, text] of starts) {
    await page.locator(`[data-testid="sidebar-item"][data-channel-id="${id}"]`).click();
    const list = page.getByTestId("message-list");
    await expect(list).toHaveCount(1);
    await expect(list).toContainText(text);
  }
  await expect(page.getByTestId("message-list")).not.toContainText("#개발");
  await expect(page.getByRole("textbox")).toHaveCount(1);
});

test("text typed while a message is on its way stays in the composer once it went", async ({ open }) => {
  const page = await open(native({ answers: { send_message: [{ answer: null, delayMs: 1500 }] } }));
  const box = page.getByRole("textbox", { name: "#일반에 메시지 보내기" });
  await box.fill("첫 번째 글");
  await box.press("Enter");
  await box.press("End");
  await box.pressSequentially(" 그리고 다음 글");
  await expect.poll(() => requests(page, "send_message")).toHaveLength(1);
  expect((await requests(page, "send_message"))[0]!.content).toBe("첫 번째 글");
  await expect(box).toHaveValue("그리고 다음 글");
});

test("a dialog that opens closes the composer's list and stacks above every popup", async ({ open }) => {
  const page = await open(native());
  const box = page.getByRole("textbox", { name: "#일반에 메시지 보내기" });
  await box.pressSequentially("@");
  await expect(page.getByRole("listbox")).toBeVisible();
  // a call rings meanwhile: its prompt takes the keys, the list goes
  await emit(page, "gateway://event", event("dm_call"));
  const prompt = page.getByRole("dialog", { name: "박준호" });
  await expect(prompt).toBeVisible();
  await expect(page.getByRole("listbox")).toHaveCount(0);
  await expect(box).not.toBeFocused();
  await prompt.getByRole("button", { name: "거절" }).click();

  // the transfer list in its corner lies under a dialog's backdrop
  await emit(page, "transfer://event", eventPayloads("transfer-event")[0]);
  const card = page.getByTestId("transfer");
  await expect(card).toBeVisible();
  await openMenu(page, M1);
  await menu(page).getByRole("menuitem", { name: "메시지 전달" }).click();
  await expect(page.getByRole("dialog", { name: "메시지 전달" })).toBeVisible();
  const at = (await card.boundingBox())!;
  const topmost = await page.evaluate(
    ([x, y]) => !!document.elementFromPoint(x!, y!)?.closest(".vq-overlay"),
    [at.x + at.width / 2, at.y + at.height / 2],
  );
  expect(topmost).toBe(true);
});

test("a thread that fails to open says why in its panel and loads again on request", async ({ open }) => {
  const thread = `GET /channels/${GEN}/messages/${M1}/thread`;
  const page = await open(
    native({
      routes: {
        [thread]: [
          { error: { code: "network", message: "서버에 연결할 수 없습니다" } },
          cases("api_call", "thread wrapped")[0]!,
        ],
      },
    }),
  );
  await openMenu(page, M1);
  await menu(page).getByRole("menuitem", { name: "주제 대화 열기" }).click();
  const panel = page.locator('[data-testid="panel"][data-panel="thread"]');
  await expect(panel.getByRole("alert")).toHaveText("서버에 연결할 수 없습니다");
  await panel.getByRole("button", { name: "다시 시도" }).click();
  await expect(panel.getByText("글 1개", { exact: true })).toBeVisible();
  await expect(panel.getByRole("alert")).toHaveCount(0);
});

test("the header counts a channel's members once their list is in, and claims no number when it cannot be read", async ({
  open,
}) => {
  const DEV = "0190a1b2-1000-4000-8000-0000000000c2";
  const page = await open(
    native({ routes: { [`GET /channels/${DEV}/members`]: { error: { code: "network", message: "연결 끊김" } } } }),
  );
  const stack = page.getByTestId("channel-header").getByTestId("member-stack");
  await expect(stack).toHaveAccessibleName("멤버 2");
  await expect(stack).toHaveText(/2$/);
  await page.locator(`[data-testid="sidebar-item"][data-channel-id="${DEV}"]`).click();
  await expect(page.getByTestId("channel-header")).toContainText("개발");
  await expect
    .poll(async () => (await requests(page, "api_call")).some((a) => a.path === `/channels/${DEV}/members`))
    .toBe(true);
  await expect(stack).toHaveAccessibleName("멤버");
  await expect(stack).not.toHaveText(/\d/);
});

test("a direct message's header shows the other person, whose profile it opens", async ({ open }) => {
  const JUNHO = "0190a1b2-0000-4000-8000-000000000002";
  const page = await open(native());
  await page.locator(`[data-testid="sidebar-item"][data-channel-id="${DM}"]`).click();
  const title = page
    .getByTestId("channel-header")
    .getByRole("button", { name: /박준호/ })
    .first();
  await expect(title.locator(".vq-avatar")).toHaveAttribute("data-presence", /active|away|dnd|offline/);
  await title.click();
  await expect(page.locator(`[data-panel="profile"][data-user-id="${JUNHO}"]`)).toBeVisible();
});

test("a channel's first-message card adds people and opens the channel's details", async ({ open }) => {
  const DEV = "0190a1b2-1000-4000-8000-0000000000c2";
  const page = await open(native());
  await page.locator(`[data-testid="sidebar-item"][data-channel-id="${DEV}"]`).click();
  const start = page.locator(".vq-history-start");
  await expect(start).toContainText("#개발 채널의 맨 처음입니다.");
  await start.getByRole("button", { name: "채널 세부정보" }).click();
  await expect(page.locator('[data-testid="panel"][data-panel="details"]')).toBeVisible();
  await start.getByRole("button", { name: "사람 추가" }).click();
  await expect(page.getByRole("dialog", { name: /개발/ })).toBeVisible();
});
