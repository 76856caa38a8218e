// Row marks (ephemeral label, slash-command line, thread summary, blocked authors), the poll
// and ladder dialog, the members panel's management menu and the thread summary job, in the
// browser against the fake native side.
import type { Page } from "@playwright/test";
import { cases, inChannel, emit, expect, ready, requests, test, type Native } from "./fixtures";

const GEN = "0190a1b2-1000-4000-8000-0000000000c1";
const ME = "0190a1b2-0000-4000-8000-000000000001";
const JUNHO = "0190a1b2-0000-4000-8000-000000000002";
const base = cases("list_messages", "newest page")[0]!.answer as Record<string, unknown>[];
const id = (n: number) => `01973c5e-9${String(n).padStart(3, "0")}-7000-8000-000000000000`;

/** A message of the fixture's shape: by 박준호 unless `mine`, with the given fields. */
const message = (n: number, fields: Record<string, unknown>, mine = false): Record<string, unknown> => ({
  ...base[mine ? 0 : 1],
  id: id(n),
  ...fields,
});

/** The ready snapshot with this user as owner of the general channel. */
function ownerReady(): unknown {
  const r = structuredClone(ready) as unknown as { d: { channel_moderation: unknown[] } };
  r.d.channel_moderation.push({
    channel_id: GEN,
    voice_approval: false,
    voice_waiting: false,
    owner_id: ME,
    moderators: [],
    blocks: [],
  });
  return r;
}

const native = (messages: Record<string, unknown>[], extra: Native = {}): Native => inChannel(messages, extra);

const row = (page: Page, n: number) => page.locator(`[data-testid="message"][data-message-id="${id(n)}"]`);
const apiCalls = async (page: Page, method: string, path: string) =>
  (await requests(page, "api_call")).filter((a) => a.method === method && a.path === path);

test("rows mark ephemeral answers, slash commands and thread summaries", async ({ open }) => {
  const lastReply = new Date(Date.now() - 5 * 60_000 - 10_000).toISOString();
  const page = await open(
    native([
      message(1, { content: "점심 투표를 열었습니다", command: { user_id: JUNHO, text: "/투표 점심" } }),
      message(2, { content: "누가 부른 명령", command: { user_id: null, text: "/날씨" } }),
      message(3, {
        content: "주제 시작",
        thread: { reply_count: 3, participant_ids: [ME, JUNHO], last_reply_at: lastReply },
      }),
    ]),
  );
  await expect(row(page, 1)).toContainText("박준호님이 /투표 점심 명령을 사용했습니다");
  await expect(row(page, 1).locator("code")).toHaveText("/투표 점심");
  await expect(row(page, 2)).toContainText("누군가님이 /날씨 명령을 사용했습니다");
  await expect(row(page, 3).locator(".vq-thread-summary")).toHaveText(
    "김박주제 대화 · 글 3개 · 마지막 글 5분 전 · 열어 보기",
  );
  // the faces sit inside the summary, not over the row's own avatar
  const summary = (await row(page, 3).locator(".vq-thread-summary").boundingBox())!;
  for (const face of await row(page, 3).locator(".vq-thread-summary .vq-avatar").all()) {
    const box = (await face.boundingBox())!;
    expect(box.x).toBeGreaterThanOrEqual(summary.x);
    expect(box.y + box.height).toBeLessThanOrEqual(summary.y + summary.height);
    expect(box.y).toBeGreaterThanOrEqual(summary.y);
  }

  await emit(page, "gateway://event", {
    t: "ephemeral",
    d: message(4, { content: "나만 보는 답", created_at: new Date().toISOString() }),
  });
  const ephemeral = row(page, 4);
  await expect(ephemeral).toContainText("나에게만 표시");
  await ephemeral.getByRole("button", { name: "닫기" }).click();
  await expect(ephemeral).toHaveCount(0);
  // the channel's own messages carry no such label
  await expect(row(page, 1)).not.toContainText("나에게만 표시");
});

test("a blocked person's message is covered until shown, and unblocking uncovers all of them", async ({ open }) => {
  const page = await open(
    native(
      [
        message(1, { content: "첫 번째 글" }),
        message(2, { content: "두 번째 글" }),
        message(3, { content: "내 글" }, true),
      ],
      {
        routes: {
          "GET /users/@me/blocks": { answer: [JUNHO] },
          [`DELETE /users/@me/blocks/${JUNHO}`]: { answer: null },
        },
      },
    ),
  );
  for (const n of [1, 2]) {
    await expect(row(page, n)).toContainText("차단한 사용자의 메시지입니다.");
    await expect(row(page, n)).not.toContainText(n === 1 ? "첫 번째 글" : "두 번째 글");
  }
  await expect(row(page, 3)).toContainText("내 글");

  await row(page, 1).getByRole("button", { name: "보기" }).click();
  await expect(row(page, 1)).toContainText("첫 번째 글");
  await expect(row(page, 2)).toContainText("차단한 사용자의 메시지입니다.");

  await row(page, 2).getByRole("button", { name: "차단 해제" }).click();
  await expect(row(page, 2)).toContainText("두 번째 글");
  expect((await apiCalls(page, "DELETE", `/users/@me/blocks/${JUNHO}`)).length).toBe(1);
});

test("the poll dialog checks its fields in order and posts the poll", async ({ open }) => {
  const page = await open(native([message(1, { content: "안녕하세요" })]));
  await page.getByRole("button", { name: "투표 · 사다리타기" }).click();
  const dialog = page.getByRole("dialog", { name: "투표 · 사다리타기" });
  const post = dialog.getByRole("button", { name: "투표 올리기" });
  const error = dialog.getByRole("alert");

  await post.click();
  await expect(error).toHaveText("투표 제목을 입력하세요.");
  await dialog.getByPlaceholder("예) 회식 날짜를 골라 주세요").fill("회식 날짜");
  await post.click();
  await expect(error).toHaveText("선택 항목을 모두 입력하세요.");
  await dialog.getByRole("textbox", { name: "항목 1", exact: true }).fill("금요일");
  await dialog.getByRole("textbox", { name: "항목 2", exact: true }).fill("금요일");
  await expect(dialog.getByRole("button", { name: "항목 1 삭제" })).toBeDisabled();
  await post.click();
  await expect(error).toHaveText("중복된 항목이 있습니다.");

  await dialog.getByRole("button", { name: "＋ 항목 추가" }).click();
  await expect(dialog).toContainText("선택 항목 3 / 12");
  await dialog.getByRole("textbox", { name: "항목 2", exact: true }).fill("토요일");
  await dialog.getByRole("textbox", { name: "항목 3", exact: true }).fill("일요일");
  await dialog.getByRole("button", { name: "항목 3 삭제" }).click();
  await dialog.getByRole("checkbox", { name: "복수 선택" }).check();
  await dialog.getByRole("checkbox", { name: "익명 투표" }).uncheck();
  await post.click();
  await expect(dialog).toHaveCount(0);

  expect((await apiCalls(page, "POST", `/channels/${GEN}/chat-tools`)).map((a) => a.body)).toEqual([
    {
      tool: {
        kind: "poll",
        title: "회식 날짜",
        options: ["금요일", "토요일"],
        multiple: true,
        anonymous: false,
        deadline: null,
      },
      thread_id: null,
      reply_to: null,
      also_in_channel: false,
    },
  ]);
});

test("the ladder takes the conversation's members and needs two different results", async ({ open }) => {
  const page = await open(native([message(1, { content: "안녕하세요" })]));
  await page.getByRole("button", { name: "투표 · 사다리타기" }).click();
  const dialog = page.getByRole("dialog", { name: "투표 · 사다리타기" });
  await dialog.getByRole("tab", { name: "사다리타기" }).click();
  const post = dialog.getByRole("button", { name: "사다리 만들기" });

  await dialog.getByRole("textbox", { name: "결과 1" }).fill("커피 사기");
  await dialog.getByRole("button", { name: "대화방 인원 불러오기" }).click();
  await expect(dialog.getByRole("textbox", { name: "이름 1" })).toHaveValue("김민지");
  await expect(dialog.getByRole("textbox", { name: "이름 2" })).toHaveValue("박준호");
  // the results stay with their rows
  await expect(dialog.getByRole("textbox", { name: "결과 1" })).toHaveValue("커피 사기");

  await dialog.getByRole("textbox", { name: "결과 1" }).fill("통과");
  await post.click();
  await expect(dialog.getByRole("alert")).toHaveText("서로 다른 결과를 두 가지 이상 입력하세요. 빈칸은 통과입니다.");
  await dialog.getByRole("textbox", { name: "결과 2" }).fill("간식 사기");
  await post.click();
  await expect(dialog).toHaveCount(0);
  expect((await apiCalls(page, "POST", `/channels/${GEN}/chat-tools`)).map((a) => a.body)).toEqual([
    {
      tool: { kind: "ladder", title: "사다리타기", players: ["김민지", "박준호"], prizes: ["통과", "간식 사기"] },
      thread_id: null,
      reply_to: null,
      also_in_channel: false,
    },
  ]);
});

test("the channel's owner appoints a member and removes them from the members panel", async ({ open }) => {
  const record = { channel_id: GEN, voice_approval: false, voice_waiting: false, owner_id: ME, blocks: [] };
  const page = await open(
    native([message(1, { content: "안녕하세요" })], {
      routes: {
        [`PUT /channels/${GEN}/moderators/${JUNHO}`]: { answer: { ...record, moderators: [JUNHO] } },
        [`DELETE /channels/${GEN}/members/${JUNHO}`]: { answer: null },
      },
      afterSignIn: [
        ["gateway://status", "connected"],
        ["gateway://event", ownerReady()],
      ],
    }),
  );
  await page.getByTestId("channel-header").getByTestId("member-stack").click();
  const panel = page.locator('[data-testid="panel"][data-panel="members"]');
  const junho = panel.getByTestId("member-row").filter({ hasText: "박준호" });
  const mine = panel.getByTestId("member-row").filter({ hasText: "김민지" });
  await expect(junho).toBeVisible();
  await expect(mine.getByRole("button", { name: "관리" })).toHaveCount(0);

  await junho.getByRole("button", { name: "관리" }).click();
  await expect(page.getByRole("menuitem")).toHaveText(["관리자로 지정", "채널에서 내보내기"]);
  await page.getByRole("menuitem", { name: "관리자로 지정" }).click();
  await expect(junho).toContainText("관리자");
  await junho.getByRole("button", { name: "관리" }).click();
  await expect(page.getByRole("menuitem")).toHaveText(["관리자에서 해제", "채널에서 내보내기"]);
  await page.getByRole("menuitem", { name: "채널에서 내보내기" }).click();
  await expect(junho).toHaveCount(0);
  expect((await apiCalls(page, "DELETE", `/channels/${GEN}/members/${JUNHO}`)).length).toBe(1);
});

test("the thread panel asks the assistant for a summary and shows its answer", async ({ open }) => {
  const root = message(1, { content: "배포 일정 논의", thread: { reply_count: 1, participant_ids: [JUNHO] } });
  const running = cases("api_call", "assistant job running")[0]!;
  const done = cases("api_call", "assistant job done")[0]!;
  const page = await open(
    native([root], {
      routes: {
        [`GET /channels/${GEN}/messages/${id(1)}/thread`]: { answer: [root] },
        "GET /ai/status": cases("api_call", "assistant status")[0]!,
        "POST /ai/jobs": { answer: running.answer },
        [`GET ${String(running.args!.path)}`]: [done],
      },
    }),
  );
  await row(page, 1).locator(".vq-thread-summary").click();
  const panel = page.locator('[data-testid="panel"][data-panel="thread"]');
  await panel.getByRole("button", { name: "주제 요약" }).click();
  await expect(panel.getByTestId("ai-answer")).toContainText("배포는 금요일, 담당 박준호");
  expect((await apiCalls(page, "POST", "/ai/jobs")).map((a) => a.body)).toEqual([
    { kind: "thread_summary", channel_id: GEN, root_id: id(1) },
  ]);
  await panel.locator(".vq-thread-ai").getByRole("button", { name: "닫기" }).click();
  await expect(panel.getByTestId("ai-answer")).toHaveCount(0);
});
