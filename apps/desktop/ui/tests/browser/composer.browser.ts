// The composer's command completion with its options guide, and files dropped on the window,
// against the fake native side.
import { cases, emit, eventPayloads, expect, membersOf, ready, requests, test, type Native } from "./fixtures";

const GEN = "0190a1b2-1000-4000-8000-0000000000c1";
const DEV = "0190a1b2-1000-4000-8000-0000000000c2";
const DM = "0190a1b2-1000-4000-8000-0000000000d1";
const BOT = "0190a1b2-1000-4000-8000-0000000000b1";

const COMMANDS = [
  { command: "poll", description: "투표 만들기", usage_hint: null, bot_id: null, options: [], channel_ids: [] },
  {
    command: "/deploy",
    description: "스테이징에 배포",
    usage_hint: null,
    bot_id: BOT,
    channel_ids: [],
    options: [
      {
        type: "string",
        name: "env",
        description: "배포 환경",
        required: true,
        choices: [
          { name: "운영", value: "prod" },
          { name: "스테이징", value: "staging" },
        ],
        options: [],
      },
      { type: "string", name: "branch", description: "", required: false, choices: [], options: [] },
    ],
  },
  {
    command: "/dev-only",
    description: "개발 채널 전용",
    usage_hint: null,
    bot_id: null,
    options: [],
    channel_ids: [DEV],
  },
];

/** The signed-in start, with the channel 개발's rights to attach and to share directly taken away. */
function start(): unknown {
  const r = structuredClone(ready) as unknown as { d: { channels: { id: string; my_permissions: number }[] } };
  const dev = r.d.channels.find((c) => c.id === DEV)!;
  dev.my_permissions &= ~((1 << 13) | (1 << 16));
  return r;
}

const native = (extra: Native = {}): Native => ({
  ...extra,
  answers: {
    restore_session: cases("restore_session", "stored session"),
    list_messages: cases("list_messages", "newest page"),
    client_config: cases("client_config", "config"),
    ...extra.answers,
  },
  defaults: {
    send_message: { ok: null },
    send_typing: { ok: null },
    forget_files: { ok: null },
    // picked images' thumbnails: none in these tests
    preview_picked: { err: "미리보기를 만들 수 없습니다" },
    ...extra.defaults,
  },
  routes: { ...membersOf(DEV), ...extra.routes },
  afterSignIn: [
    ["gateway://status", "connected"],
    ["gateway://event", start()],
    ["gateway://event", { t: "commands_update", d: COMMANDS }],
  ],
});

test("a command is completed from the list, its options guided, and it runs with the typed text", async ({ open }) => {
  const page = await open(native({ routes: { [`POST /channels/${GEN}/commands`]: { answer: null } } }));
  const box = page.getByRole("textbox", { name: "#일반에 메시지 보내기" });
  await box.pressSequentially("/");
  const list = page.getByRole("listbox", { name: "명령" });
  // a command bound to another channel is not offered here
  await expect(list.getByRole("option")).toHaveText(["/poll 투표 만들기", "/deploy 스테이징에 배포"]);
  await box.press("ArrowDown");
  await expect(list.getByRole("option", { name: /deploy/ })).toHaveAttribute("aria-selected", "true");
  await box.press("Enter");
  await expect(box).toHaveValue("/deploy ");

  const choices = page.getByRole("listbox", { name: "명령 옵션" });
  await expect(page.getByRole("status").filter({ hasText: "필수 · env — 배포 환경" })).toBeVisible();
  await expect(choices.getByRole("option")).toHaveText(["운영 prod", "스테이징 staging"]);
  await box.pressSequentially("스");
  await expect(choices.getByRole("option")).toHaveText(["스테이징 staging"]);
  await box.press("Tab");
  await expect(box).toHaveValue("/deploy staging ");
  await expect(page.getByRole("status").filter({ hasText: "선택 · branch (텍스트)" })).toBeVisible();
  await expect(choices).toHaveCount(0);

  await box.pressSequentially("main");
  await box.press("Escape");
  await expect(page.getByRole("status").filter({ hasText: "branch" })).toHaveCount(0);
  await box.press("Enter");
  await expect(box).toHaveValue("");
  const ran = (await requests(page, "api_call")).filter((a) => a.path === `/channels/${GEN}/commands`);
  expect(ran.map((a) => a.body)).toEqual([
    {
      command: "deploy",
      text: "staging main",
      thread_id: null,
      tz_offset_minutes: await page.evaluate(() => new Date().getTimezoneOffset()),
    },
  ]);
  expect(await requests(page, "send_message")).toEqual([]);
  expect(await requests(page, "send_typing")).toEqual([]);
});

test("while replying no command is offered, and Escape drops the reply when no list shows", async ({ open }) => {
  const page = await open(native());
  const row = page.locator('[data-testid="message"]').first();
  const reply = async () => {
    await row.click({ button: "right" });
    await page.getByRole("menuitem", { name: "답장" }).click();
    await expect(page.getByRole("button", { name: "답장 취소" })).toBeVisible();
  };
  await reply();
  const box = page.getByRole("textbox", { name: "#일반에 메시지 보내기" });
  await box.pressSequentially("/po");
  await expect(page.getByRole("listbox", { name: "명령" })).toHaveCount(0);
  await box.press("Enter");
  await expect.poll(async () => (await requests(page, "send_message")).map((a) => a.content)).toEqual(["/po"]);

  await reply();
  // an "@" word that names no one shows no list, so Escape is the reply's again
  await box.pressSequentially("@없는사람");
  await expect(page.getByRole("listbox", { name: "멘션" })).toHaveCount(0);
  await box.press("Escape");
  await expect(page.getByRole("button", { name: "답장 취소" })).toHaveCount(0);
});

const [dragOver, dragLeft] = eventPayloads("files-drag");
const dropped = eventPayloads("files-dropped")[0] as { token: string; name: string }[];

test("a drag over the window shows the overlay, and dropped files wait in the send dialog", async ({ open }) => {
  const page = await open(native({ defaults: { send_files: { ok: null }, forget_files: { ok: null } } }));
  await page.locator(`[data-testid="sidebar-item"][data-channel-id="${DM}"]`).click();
  const overlay = page.getByTestId("drop-overlay");
  await emit(page, "files://drag", dragOver);
  await expect(overlay).toContainText("@박준호에 파일 보내기");
  await emit(page, "files://drag", dragLeft);
  await expect(overlay).toHaveCount(0);

  await emit(page, "files://drag", dragOver);
  await emit(page, "files://dropped", dropped);
  await expect(overlay).toHaveCount(0);
  const dialog = page.getByRole("dialog", { name: "@박준호에 파일 보내기" });
  await expect(dialog.getByText(dropped[0]!.name)).toBeVisible();
  await dialog.getByRole("button", { name: /^직접 보내기/ }).click();
  await expect(dialog).toHaveCount(0);
  expect(await requests(page, "send_files")).toEqual([
    {
      channelId: DM,
      tokens: [dropped[0]!.token],
      mode: "p2p",
      content: "",
      replyTo: null,
      threadId: null,
      alsoInChannel: false,
    },
  ]);
  expect(await requests(page, "forget_files")).toEqual([]);
});

test("dropped images go inline; files dropped where none may be sent are released", async ({ open }) => {
  const page = await open(native());
  const image = {
    token: "0190a1b2-5000-4000-8000-0000000000f1",
    name: "화면.png",
    size: 2048,
    content_type: "image/png",
  };
  await expect(page.getByRole("textbox", { name: "#일반에 메시지 보내기" })).toBeVisible();
  // an empty image is refused and its native handle released
  const empty = { ...image, token: "0190a1b2-5000-4000-8000-0000000000f0", name: "빈.png", size: 0 };
  await emit(page, "files://dropped", [empty]);
  await expect(page.getByText("빈 이미지는 보낼 수 없습니다.")).toBeVisible();
  await expect.poll(() => requests(page, "forget_files")).toEqual([{ tokens: [empty.token] }]);
  await emit(page, "files://dropped", [image]);
  await expect(page.locator(".vq-inline-images")).toContainText("화면.png");
  await expect(page.getByRole("dialog")).toHaveCount(0);

  await page.locator(`[data-testid="sidebar-item"][data-channel-id="${DEV}"]`).click();
  await expect(page.getByRole("textbox", { name: "#개발에 메시지 보내기" })).toBeVisible();
  await emit(page, "files://drag", dragOver);
  await emit(page, "files://dropped", dropped);
  await expect(page.getByTestId("drop-overlay")).toHaveCount(0);
  await expect
    .poll(() => requests(page, "forget_files"))
    .toEqual([{ tokens: [empty.token] }, { tokens: [dropped[0]!.token] }]);
  await expect(page.getByRole("dialog")).toHaveCount(0);
});

const apiCase = (name: string) => cases("api_call", name)[0]!;
const M2 = "01973c5e-8b00-7000-8000-000000000002";
const TASK = {
  id: "0190a1b2-f100-4000-8000-000000000004",
  channel_id: GEN,
  message_id: M2,
  kind: "task",
  title: "견적서 보내기",
  due_date: "2026-06-04",
};

test.describe("the assistant in the conversation", () => {
  test.use({ timezoneId: "Asia/Seoul" });

  test("writing help puts the answer in place of the draft", async ({ open }) => {
    const help = apiCase("assistant writing help");
    const page = await open(
      native({ routes: { "GET /ai/status": apiCase("assistant status"), "POST /ai/compose": help } }),
    );
    const box = page.getByRole("textbox", { name: "#일반에 메시지 보내기" });
    const button = page.getByRole("button", { name: "AI 글쓰기 도우미 (다듬기·맞춤법·번역)" });
    await button.click();
    await expect(page.getByRole("menu", { name: "먼저 메시지를 입력하세요" })).toContainText(
      "입력한 글을 AI가 다듬거나 번역해 줍니다",
    );
    await button.click();

    await box.fill(" 내일 회의 가능? ");
    await button.click();
    const menu = page.getByRole("menu", { name: "AI 글쓰기 도우미" });
    await expect(menu.getByRole("menuitem")).toHaveText([
      "비즈니스 말투로 다듬기 존댓말",
      "맞춤법·띄어쓰기 고치기",
      "짧고 간결하게",
      "English",
      "日本語",
    ]);
    await menu.getByRole("menuitem", { name: /비즈니스 말투로 다듬기/ }).click();
    const preview = page.getByRole("region", { name: "비즈니스 말투로 다듬기" });
    const answer = (help.answer as { text: string }).text;
    await expect(preview).toContainText(answer);
    await preview.getByRole("button", { name: "바꾸기" }).click();
    await expect(box).toHaveValue(answer);
    await expect(preview).toHaveCount(0);
    const asked = (await requests(page, "api_call")).filter((a) => a.path === "/ai/compose");
    expect(asked.map((a) => a.body)).toEqual([help.args!.body]);
  });

  test("suggestions show under their message; one is added as a task, another dismissed", async ({ open }) => {
    const page = await open(
      native({
        routes: {
          "GET /ai/status": apiCase("assistant status"),
          "GET /ai/suggestions": apiCase("assistant suggestions"),
          [`POST /ai/suggestions/${TASK.id}/accept`]: { answer: null },
        },
      }),
    );
    const row = page.locator(`[data-testid="message"][data-message-id="${M2}"]`);
    const found = row.getByTestId("ai-suggestion");
    await expect(found).toHaveText(/고객사 미팅 · 6\/5\(금\) 14:00/);
    await expect(found).toHaveAttribute("title", "AI가 이 메시지에서 찾았습니다. 나에게만 보입니다.");
    await emit(page, "gateway://event", { t: "ai_suggestion", d: TASK });
    await expect(found).toHaveCount(2);
    await found.filter({ hasText: "견적서 보내기" }).getByRole("button", { name: "할 일로 추가" }).click();
    await expect(page.getByText("할 일 수집함에 추가했습니다")).toBeVisible();
    await found.filter({ hasText: "고객사 미팅" }).getByRole("button", { name: "필요 없음" }).click();
    await expect(found).toHaveCount(0);
    const posted = (await requests(page, "api_call")).filter((a) => a.method === "POST").map((a) => a.path);
    expect(posted).toEqual(
      expect.arrayContaining([
        `/ai/suggestions/${TASK.id}/accept`,
        "/ai/suggestions/0190a1b2-f100-4000-8000-000000000003/dismiss",
      ]),
    );
    const loads = (await requests(page, "api_call")).filter((a) => a.path === "/ai/suggestions");
    expect(loads.map((a) => a.query)).toEqual([{ channel_id: GEN }]);
  });

  test("an event suggestion opens the event form, is saved to a calendar and then accepted", async ({ open }) => {
    const CAL = "0190a1b2-ca00-4000-8000-000000000001";
    const EVENT = "0190a1b2-f100-4000-8000-000000000003";
    const page = await open(
      native({
        routes: {
          "GET /ai/status": apiCase("assistant status"),
          "GET /ai/suggestions": apiCase("assistant suggestions"),
          "GET /calendars": { answer: [{ id: CAL, name: "내 일정", can_write: true, role: "owner" }] },
          "POST /events": { answer: { id: "0190a1b2-e000-4000-8000-000000000001" } },
          [`POST /ai/suggestions/${EVENT}/accept`]: { answer: null },
        },
      }),
    );
    const found = page.getByTestId("ai-suggestion").filter({ hasText: "고객사 미팅" });
    // a cancelled form leaves the suggestion as it was
    await found.getByRole("button", { name: "일정에 추가" }).click();
    const form = page.getByRole("dialog", { name: "새 일정" });
    await form.getByRole("button", { name: "취소" }).click();
    await expect(form).toHaveCount(0);
    await expect(found.getByRole("button", { name: "일정에 추가" })).toBeEnabled();
    expect((await requests(page, "api_call")).filter((a) => a.method === "POST")).toEqual([]);
    await found.getByRole("button", { name: "일정에 추가" }).click();
    await expect(form.getByRole("combobox", { name: "캘린더" })).toHaveValue(CAL);
    await form.getByRole("button", { name: "저장" }).click();
    await expect(found).toHaveCount(0);
    const calls = await requests(page, "api_call");
    const saved = calls.find((a) => a.method === "POST" && a.path === "/events");
    // 14:00 in Seoul, one hour by default, with the suggestion's place and attendees
    expect(saved?.body).toMatchObject({
      calendar_id: CAL,
      title: "고객사 미팅",
      location: "본사 3층",
      all_day: false,
      starts_at: "2026-06-05T05:00:00.000Z",
      ends_at: "2026-06-05T06:00:00.000Z",
      attendee_ids: ["0190a1b2-0000-4000-8000-000000000002"],
    });
    const order = calls.filter((a) => a.method === "POST").map((a) => a.path);
    expect(order.slice(-2)).toEqual(["/events", `/ai/suggestions/${EVENT}/accept`]);
  });

  test("an event suggestion whose calendars cannot be read says so and stays", async ({ open }) => {
    const page = await open(
      native({
        routes: {
          "GET /ai/status": apiCase("assistant status"),
          "GET /ai/suggestions": apiCase("assistant suggestions"),
          "GET /calendars": { error: { message: "잠시 후 다시 시도하세요" } },
        },
      }),
    );
    const found = page.getByTestId("ai-suggestion").filter({ hasText: "고객사 미팅" });
    await found.getByRole("button", { name: "일정에 추가" }).click();
    await expect(page.getByText("추가하지 못했습니다: 잠시 후 다시 시도하세요")).toBeVisible();
    await expect(page.getByRole("dialog", { name: "새 일정" })).toHaveCount(0);
    await expect(found.getByRole("button", { name: "일정에 추가" })).toBeEnabled();
    expect((await requests(page, "api_call")).filter((a) => a.method === "POST")).toEqual([]);
  });
});
