// What the workspace remembers in local storage, the search view's filters and tips, and the
// refusals and answers of the forward, report, thread and chat-tool dialogs, in the browser
// against the fake native side.
import type { Page } from "@playwright/test";
import { cases, emit, expect, inChannel, ready, requests, test, type Native } from "./fixtures";

const GEN = "0190a1b2-1000-4000-8000-0000000000c1";
const DEV = "0190a1b2-1000-4000-8000-0000000000c2";
const ME = "0190a1b2-0000-4000-8000-000000000001";
const JUNHO = "0190a1b2-0000-4000-8000-000000000002";
const base = cases("list_messages", "newest page")[0]!.answer as Record<string, unknown>[];
const id = (n: number) => `01973c5e-9${String(n).padStart(3, "0")}-7000-8000-00000000020${n}`;

/** A message of the fixture's shape: by 박준호 unless `mine`, with the given fields. */
const message = (n: number, fields: Record<string, unknown>, mine = false): Record<string, unknown> => ({
  ...base[mine ? 0 : 1],
  id: id(n),
  ...fields,
});

const native = (messages: Record<string, unknown>[] | null, extra: Native = {}): Native =>
  inChannel(messages, { defaults: { send_message: { ok: null } } }, extra);

const row = (page: Page, n: number) => page.locator(`[data-testid="message"][data-message-id="${id(n)}"]`);
const apiCalls = async (page: Page, method: string, path: string) =>
  (await requests(page, "api_call")).filter((a) => a.method === method && a.path === path);
const stored = (page: Page, key: string) => page.evaluate((k) => localStorage.getItem(k), key);

async function messageMenu(page: Page, n: number, item: string) {
  await row(page, n)
    .getByText(/^(박준호|김민지)$/)
    .first()
    .click({ button: "right" });
  await page.getByRole("menu").getByRole("menuitem", { name: item }).click();
}

test.describe("local storage", () => {
  test("a collapsed sidebar section stays collapsed after a reload", async ({ open }) => {
    const page = await open(native(null));
    const section = page.getByTestId("sidebar").getByRole("region", { name: "채널", exact: true });
    const toggle = section.getByRole("button", { expanded: true }).first();
    await toggle.click();
    await expect(section.getByRole("button", { expanded: false }).first()).toBeVisible();
    expect(JSON.parse((await stored(page, "qm.sidebar.collapsed")) ?? "null")).toEqual({ channels: true });

    await page.reload();
    const again = page.getByTestId("sidebar").getByRole("region", { name: "채널", exact: true });
    await expect(again.getByRole("button", { expanded: false }).first()).toBeVisible();
  });

  test("searches are kept as recent searches, newest first, and offered again after a reload", async ({ open }) => {
    const page = await open(
      native(null, {
        routes: { "GET /search": { answer: { messages: [] } }, "GET /search/files": { answer: { files: [] } } },
      }),
    );
    await expect(page.getByTestId("message")).toHaveCount(2);
    await page.keyboard.press("Control+Shift+F");
    const view = page.getByRole("region", { name: "검색" });
    for (const q of ["배포", "회의록", "배포"]) {
      await view.getByRole("searchbox").fill(q);
      await view.getByRole("searchbox").press("Enter");
      await expect(view.getByText("검색 결과가 없습니다")).toBeVisible();
    }
    await expect.poll(() => stored(page, "qm.recentSearches")).toBe(JSON.stringify(["배포", "회의록"]));

    await page.reload();
    await expect(page.getByTestId("message")).toHaveCount(2);
    await page.keyboard.press("Control+Shift+F");
    const fresh = page.getByRole("region", { name: "검색" });
    await expect(fresh.getByText("최근 검색")).toBeVisible();
    await expect(fresh.locator(".vq-search-recent button")).toHaveText(["배포", "회의록"]);
    await fresh.getByRole("button", { name: "지우기" }).click();
    await expect(fresh.getByText("최근 검색")).toHaveCount(0);
    expect(await stored(page, "qm.recentSearches")).toBe("[]");
  });
});

test.describe("search view", () => {
  const localDay = (daysBack: number) => {
    const d = new Date();
    d.setDate(d.getDate() - daysBack);
    const pad = (n: number) => String(n).padStart(2, "0");
    return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
  };

  test("each filter narrows the request, and its first choice takes the narrowing back", async ({ open }) => {
    const page = await open(
      native(null, {
        routes: { "GET /search": { answer: { messages: [] } }, "GET /search/files": { answer: { files: [] } } },
      }),
    );
    await expect(page.getByTestId("message")).toHaveCount(2);
    await page.keyboard.press("Control+Shift+F");
    const view = page.getByRole("region", { name: "검색" });
    await view.getByRole("searchbox").fill("배포");
    await view.getByRole("searchbox").press("Enter");
    const lastQuery = async () => (await apiCalls(page, "GET", "/search")).at(-1)?.query;
    await expect.poll(lastQuery).toEqual({ q: "배포", limit: 20, offset: 0 });

    const plain = { q: "배포", limit: 20, offset: 0 };
    // [filter, choice, the query it sends, the choice that undoes it]
    const filters: [string, string, Record<string, unknown>, string][] = [
      ["위치", DEV, { ...plain, channel_id: DEV }, "모든 대화"],
      ["보낸 사람", JUNHO, { ...plain, author_id: JUNHO }, "보낸 사람 전체"],
      ["기간", "최근 30일", { ...plain, q: `배포 after:${localDay(30)}` }, "전체 기간"],
    ];
    for (const [name, choice, query, none] of filters) {
      const select = view.getByRole("combobox", { name, exact: true });
      await expect(select.locator("option").first()).toHaveText(none);
      await select.selectOption(choice);
      await expect.poll(lastQuery, name).toEqual(query);
      // the files are searched with the same narrowing
      expect((await apiCalls(page, "GET", "/search/files")).at(-1)?.query).toEqual(query);
      await select.selectOption({ label: none });
      await expect.poll(lastQuery, name).toEqual(plain);
    }
  });

  test("the operator tips add their text to what is typed", async ({ open }) => {
    const page = await open(native(null));
    await expect(page.getByTestId("message")).toHaveCount(2);
    await page.keyboard.press("Control+Shift+F");
    const view = page.getByRole("region", { name: "검색" });
    const field = view.getByRole("searchbox");
    await field.fill("보고서");
    for (const tip of ["has:링크 링크 있음", "is:주제 주제 대화", '"" 문구 그대로'])
      await view.getByRole("button", { name: tip, exact: true }).click();
    await expect(field).toHaveValue('보고서 has:링크 is:주제 ""');
    await expect(field).toBeFocused();
  });
});

test.describe("forward refusals", () => {
  const ATTACHMENT = { id: "0190a1b2-7000-4000-8000-0000000000f1", filename: "견적서.pdf", size: 2048 };

  test("an edit since opening, and a message with nothing to carry, are refused", async ({ open }) => {
    const page = await open(native([message(1, { content: "원래 글" }), message(2, { content: "" }, true)]));
    const dialog = page.getByRole("dialog", { name: "메시지 전달" });

    await messageMenu(page, 1, "메시지 전달");
    await emit(page, "gateway://event", {
      t: "message_update",
      d: { ...message(1, { content: "고친 글", edited_at: new Date().toISOString() }) },
    });
    await expect(row(page, 1)).toContainText("고친 글");
    // the edited mark stays on the text's line
    const text = (await row(page, 1).locator(".vq-text p").last().boundingBox())!;
    const mark = (await row(page, 1).locator(".vq-edited").boundingBox())!;
    expect(Math.abs(mark.y + mark.height / 2 - (text.y + text.height / 2))).toBeLessThan(text.height / 2);
    await dialog.getByRole("checkbox", { name: /#개발/ }).check();
    await dialog.getByRole("button", { name: "1곳에 전달" }).click();
    await expect(dialog.getByRole("alert")).toHaveText(
      "원본이 변경되거나 삭제되었습니다. 대화에서 다시 확인해 주세요.",
    );
    await dialog.getByRole("button", { name: "취소" }).click();

    await messageMenu(page, 2, "메시지 전달");
    await dialog.getByRole("checkbox", { name: /#개발/ }).check();
    await dialog.getByRole("button", { name: "1곳에 전달" }).click();
    await expect(dialog.getByRole("alert")).toHaveText("전달할 본문이나 서버 첨부파일이 없습니다.");
    expect(await apiCalls(page, "POST", `/channels/${GEN}/messages/${id(2)}/forward`)).toEqual([]);
    expect(await apiCalls(page, "POST", `/channels/${GEN}/messages/${id(1)}/forward`)).toEqual([]);
  });

  test("with its files, a conversation that refuses attachments cannot be picked until the files stay behind", async ({
    open,
  }) => {
    const page = await open(
      native([message(1, { content: "견적 보냅니다", attachments: [ATTACHMENT] })], {
        afterSignIn: [
          ["gateway://status", "connected"],
          ["gateway://event", withoutAttach(DEV)],
        ],
        routes: { [`POST /channels/${GEN}/messages/${id(1)}/forward`]: { answer: null } },
      }),
    );
    await messageMenu(page, 1, "메시지 전달");
    const dialog = page.getByRole("dialog", { name: "메시지 전달" });
    const files = dialog.getByRole("checkbox", { name: "첨부파일 1개 포함" });
    await expect(files).toBeChecked();
    const target = dialog.getByRole("listitem").filter({ hasText: "#개발" });
    await expect(target).toContainText("첨부 권한 없음");
    await expect(target.getByRole("checkbox")).toBeDisabled();

    await files.uncheck();
    await expect(target).not.toContainText("첨부 권한 없음");
    await target.getByRole("checkbox").check();
    // taking the files back with the refusing target picked asks to drop it first
    await files.check();
    await expect(dialog).toContainText("첨부 권한이 없는 대화방을 선택 해제해 주세요.");
    await expect(dialog.getByRole("button", { name: "1곳에 전달" })).toBeDisabled();
    await files.uncheck();
    await dialog.getByRole("button", { name: "1곳에 전달" }).click();
    await expect(dialog).toContainText("1개 대화방에 전달했습니다.");
    expect((await apiCalls(page, "POST", `/channels/${GEN}/messages/${id(1)}/forward`)).map((a) => a.body)).toEqual([
      { channel_id: DEV, edited_at: null, include_files: false },
    ]);
  });
});

/** The ready snapshot with ATTACH_FILES taken from this user's permissions in one channel. */
function withoutAttach(channelId: string): unknown {
  const r = structuredClone(ready) as unknown as { d: { channels: { id: string; my_permissions: number }[] } };
  const ch = r.d.channels.find((c) => c.id === channelId)!;
  ch.my_permissions &= ~(1 << 13);
  return r;
}

test.describe("report dialog", () => {
  test("details of 500 characters go, 501 are refused; a first report is answered as received", async ({ open }) => {
    const page = await open(
      native([message(1, { content: "광고입니다" })], {
        routes: { [`POST /channels/${GEN}/messages/${id(1)}/reports`]: { answer: { duplicate: false } } },
      }),
    );
    await messageMenu(page, 1, "메시지 신고");
    const report = page.getByRole("dialog", { name: "메시지 신고" });
    const details = report.getByRole("textbox", { name: "상세 내용 (선택)" });
    const send = report.getByRole("button", { name: "신고하기" });

    await details.fill("가".repeat(501));
    await expect(report).toContainText("500자 이내로 적어 주세요.");
    await expect(send).toBeDisabled();
    await details.fill("가".repeat(500));
    await expect(report).not.toContainText("500자 이내로 적어 주세요.");
    await send.click();
    await expect(report.getByRole("status")).toHaveText("신고가 접수되었습니다.");
    expect((await apiCalls(page, "POST", `/channels/${GEN}/messages/${id(1)}/reports`)).map((a) => a.body)).toEqual([
      { reason: "harassment", details: "가".repeat(500), edited_at: null },
    ]);
    await expect(report.getByRole("button", { name: "사용자 차단" })).toBeVisible();
  });
});

test("a message edited while its report dialog is open is not reported", async ({ open }) => {
  const page = await open(native([message(1, { content: "광고입니다" })]));
  await messageMenu(page, 1, "메시지 신고");
  const report = page.getByRole("dialog", { name: "메시지 신고" });
  await emit(page, "gateway://event", {
    t: "message_update",
    d: { ...message(1, { content: "고친 글", edited_at: new Date().toISOString() }) },
  });
  await expect(row(page, 1)).toContainText("고친 글");
  await report.getByRole("button", { name: "신고하기" }).click();
  await expect(report).toContainText("수정되거나 삭제된 메시지입니다. 다시 확인해 주세요.");
  expect(await apiCalls(page, "POST", `/channels/${GEN}/messages/${id(1)}/reports`)).toEqual([]);
});

test.describe("thread panel", () => {
  const reply = (n: number, root: number, mine: boolean) =>
    message(n, { content: mine ? "제가 답합니다" : "주제에 답합니다", thread_id: id(root) }, mine);
  const threadOf = (root: number, replies: Record<string, unknown>[]) => ({
    [`GET /channels/${GEN}/messages/${id(root)}/thread`]: { answer: { messages: replies } },
  });
  const summary = { reply_count: 1, participant_ids: [ME], last_reply_at: "2026-06-02T01:30:00Z" };

  test("having written in the thread, it is followed and the menu stops following it", async ({ open }) => {
    const page = await open(
      native([message(1, { content: "주제 시작", thread: summary })], {
        routes: {
          ...threadOf(1, [reply(2, 1, true)]),
          [`DELETE /channels/${GEN}/messages/${id(1)}/follow`]: { answer: null },
        },
      }),
    );
    await row(page, 1)
      .getByRole("button", { name: /열어 보기/ })
      .click();
    const panel = page.locator('[data-testid="panel"][data-panel="thread"]');
    await expect(panel).toContainText("제가 답합니다");
    await panel.getByRole("button", { name: "더 보기" }).first().click();
    await page.getByRole("menuitem", { name: "이 주제 새 글 알림 끄기" }).click();
    await expect.poll(() => apiCalls(page, "DELETE", `/channels/${GEN}/messages/${id(1)}/follow`)).toHaveLength(1);
    await panel.getByRole("button", { name: "더 보기" }).first().click();
    await expect(page.getByRole("menuitem", { name: "이 주제 새 글 알림 받기" })).toBeVisible();
  });

  test("a deleted root is shown in the channel as its thread", async ({ open }) => {
    const deleted = { deleted_at: "2026-06-02T02:00:00Z", deleted_by: JUNHO };
    const page = await open(
      native([message(1, { content: "", deleted, thread: summary })], {
        routes: threadOf(1, [reply(2, 1, false)]),
      }),
    );
    await row(page, 1)
      .getByRole("button", { name: /열어 보기/ })
      .click();
    const panel = page.locator('[data-testid="panel"][data-panel="thread"]');
    await expect(panel).toContainText("주제에 답합니다");
    await panel.getByRole("button", { name: "더 보기" }).first().click();
    await expect(page.getByRole("menuitem", { name: "채널에서 원래 글 보기" })).toHaveCount(0);
    await page.getByRole("menuitem", { name: "채널에서 주제 보기" }).click();
    await expect(page.getByTestId("message-list").locator(`[data-message-id="${id(1)}"]`)).toHaveClass(/flash/);
  });

  test("a thread whose root is gone from the server reads as not found", async ({ open }) => {
    const root = message(9, {
      content: "사라진 주제",
      thread: { reply_count: 1, participant_ids: [JUNHO], last_reply_at: "2026-06-02T01:30:00Z" },
    });
    const page = await open(
      native([message(1, { content: "안녕하세요" })], {
        routes: {
          "GET /users/@me/threads": { answer: [root] },
          [`GET /channels/${GEN}/messages/${id(9)}/thread`]: { answer: { messages: [] } },
        },
      }),
    );
    await page.getByRole("button", { name: /^주제/ }).click();
    await page.getByTestId("thread-row").getByRole("button").click();
    const panel = page.locator('[data-testid="panel"][data-panel="thread"]');
    await expect(panel).toContainText("글을 찾을 수 없습니다 (삭제되었을 수 있습니다)");
    // nothing to answer: no composer under a missing thread
    await expect(panel.getByRole("textbox")).toHaveCount(0);
  });
});

test("without any channel the conversation view asks for one", async ({ open }) => {
  const empty = structuredClone(ready) as unknown as { d: { channels: unknown[] } };
  empty.d.channels = [];
  const page = await open(
    native([], {
      afterSignIn: [
        ["gateway://status", "connected"],
        ["gateway://event", empty],
      ],
    }),
  );
  await expect(page.getByText("채널을 선택하세요", { exact: true })).toBeVisible();
});

test.describe("poll and ladder checks", () => {
  test("the ladder wants every name, told apart ignoring case", async ({ open }) => {
    const page = await open(native([message(1, { content: "안녕하세요" })]));
    await page.getByRole("button", { name: "투표 · 사다리타기" }).click();
    const dialog = page.getByRole("dialog", { name: "투표 · 사다리타기" });
    await dialog.getByRole("tab", { name: "사다리타기" }).click();
    await dialog.getByRole("textbox", { name: "결과 1" }).fill("커피 사기");
    const post = dialog.getByRole("button", { name: "사다리 만들기" });
    // [first name, second name, what posting says]
    const rows: [string, string, string][] = [
      ["민지", " ", "참여자 이름을 모두 입력하세요."],
      ["Minji", "minji ", "참여자 이름을 구분해 주세요."],
    ];
    for (const [a, b, error] of rows) {
      await dialog.getByRole("textbox", { name: "이름 1" }).fill(a);
      await dialog.getByRole("textbox", { name: "이름 2" }).fill(b);
      await post.click();
      await expect(dialog.getByRole("alert")).toHaveText(error);
    }
    expect(await apiCalls(page, "POST", `/channels/${GEN}/chat-tools`)).toEqual([]);
  });

  test("a poll deadline in the past is refused", async ({ open }) => {
    const page = await open(native([message(1, { content: "안녕하세요" })]));
    await page.getByRole("button", { name: "투표 · 사다리타기" }).click();
    const dialog = page.getByRole("dialog", { name: "투표 · 사다리타기" });
    await dialog.getByPlaceholder("예) 회식 날짜를 골라 주세요").fill("회식 날짜");
    await dialog.getByRole("textbox", { name: "항목 1", exact: true }).fill("금요일");
    await dialog.getByRole("textbox", { name: "항목 2", exact: true }).fill("토요일");
    await dialog.getByLabel("마감 시각").fill("2020-01-01T09:00");
    await dialog.getByRole("button", { name: "투표 올리기" }).click();
    await expect(dialog.getByRole("alert")).toHaveText("미래의 마감 시각을 선택하세요.");
    expect(await apiCalls(page, "POST", `/channels/${GEN}/chat-tools`)).toEqual([]);
  });
});
