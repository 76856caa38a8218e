// Dragging channels between the sidebar's sections and categories, the preview of a channel
// the user has not joined, and reply quotes of blocked people, against the fake native side.
import type { Page } from "@playwright/test";
import { answeredAs, cases, expect, inChannel, membersOf, ready, requests, test, type Native } from "./fixtures";

type Ready = {
  d: {
    me: { permissions: number };
    channels: Record<string, unknown>[];
    categories: { id: string; name: string; position: number }[];
  };
};
const ME = "0190a1b2-0000-4000-8000-000000000001";
const JUNHO = "0190a1b2-0000-4000-8000-000000000002";
const GEN = "0190a1b2-1000-4000-8000-0000000000c1";
const DEV = "0190a1b2-1000-4000-8000-0000000000c2";
const SECTION = "0190a1b2-8000-4000-8000-000000000001";
const CAT_A = "0190a1b2-9000-4000-8000-000000000001";
const CAT_B = "0190a1b2-9000-4000-8000-000000000002";
const PLAN = "0190a1b2-1000-4000-8000-0000000000c8";
const DESIGN = "0190a1b2-1000-4000-8000-0000000000c9";

/** 일반 and 개발 in the plain channel folder, the empty own section "즐겨찾기", the categories 프로젝트 (empty) and 운영 (기획). */
function start(manager: boolean, routes: Native["routes"] = {}): Native {
  const r = structuredClone(ready) as unknown as Ready;
  if (manager) r.d.me.permissions = 2 ** 35 - 1;
  r.d.categories = [
    { id: CAT_A, name: "프로젝트", position: 0 },
    { id: CAT_B, name: "운영", position: 1 },
  ];
  r.d.channels.push({ ...r.d.channels[0], id: PLAN, name: "기획", category_id: CAT_B, position: 4 });
  return {
    answers: { restore_session: cases("restore_session", "stored session") },
    defaults: { list_messages: { ok: [] } },
    routes: {
      ...answeredAs("own membership section", `/channels/${GEN}/members/@me`),
      ...answeredAs("channel placement", `/channels/${GEN}/placement`),
      ...routes,
    },
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", r],
    ],
  };
}

/** The server's answer to a placement: the channel's record in its new place. */
const placed = (id: string, category_id: string, position: number) => ({
  [`PUT /channels/${id}/placement`]: {
    answer: { ...(ready as unknown as Ready).d.channels.find((c) => c.id === id), category_id, position },
  },
});

const sidebar = (page: Page) => page.getByTestId("sidebar");
const place = (page: Page, name: string) => sidebar(page).getByRole("region", { name, exact: true });
const rowOf = (page: Page, id: string) =>
  sidebar(page).locator(`[data-testid="sidebar-item"][data-channel-id="${id}"]`);
const idsIn = (page: Page, name: string) =>
  place(page, name)
    .getByTestId("sidebar-item")
    .evaluateAll((rows) => rows.map((r) => (r as HTMLElement).dataset.channelId));
const changes = async (page: Page) =>
  (await requests(page, "api_call"))
    .filter((a) => a.method !== "GET" && !String(a.path).endsWith("/read"))
    .map((a) => [a.method, a.path, a.body ?? null]);

test("a member drags channels into his section and back; categories and refused moves keep them in place", async ({
  open,
}) => {
  const page = await open(
    start(false, { [`PATCH /channels/${DEV}/members/@me`]: { error: { message: "권한이 없습니다" } } }),
  );
  const section = place(page, "즐겨찾기");
  await expect(section).toContainText("채널을 여기로 끌어다 놓으세요");
  await rowOf(page, GEN).dragTo(section.getByText("채널을 여기로 끌어다 놓으세요"));
  await expect(section.getByTestId("sidebar-item")).toHaveAttribute("data-channel-id", GEN);
  await expect(place(page, "채널").locator(`[data-channel-id="${GEN}"]`)).toHaveCount(0);

  // without the right to manage channels a category takes nothing
  await rowOf(page, DEV).dragTo(place(page, "운영").getByTestId("sidebar-item"));
  await expect(place(page, "운영").getByTestId("sidebar-item")).toHaveCount(1);

  await rowOf(page, GEN).dragTo(place(page, "채널"));
  await expect(place(page, "채널").locator(`[data-channel-id="${GEN}"]`)).toBeVisible();
  await expect(section).toContainText("채널을 여기로 끌어다 놓으세요");

  await rowOf(page, DEV).dragTo(section);
  await expect(page.getByText("#개발 채널을 옮기지 못했습니다. 권한이 없습니다")).toBeVisible();
  await expect(place(page, "채널").locator(`[data-channel-id="${DEV}"]`)).toBeVisible();
  await expect(section).toContainText("채널을 여기로 끌어다 놓으세요");

  expect(await changes(page)).toEqual([
    ["PATCH", `/channels/${GEN}/members/@me`, { section_id: SECTION }],
    ["PATCH", `/channels/${GEN}/members/@me`, { section_id: null }],
    ["PATCH", `/channels/${DEV}/members/@me`, { section_id: SECTION }],
  ]);
});

test("a manager drags channels into categories next to a channel or at the end, leaving his section", async ({
  open,
}) => {
  const page = await open(start(true, { ...placed(DEV, CAT_A, 0), ...placed(GEN, CAT_B, 5) }));
  const project = place(page, "프로젝트");
  await expect(project).toBeVisible();
  // the empty category takes the channel dropped on its heading
  await rowOf(page, DEV).dragTo(project.getByRole("heading"));
  await expect(project.getByTestId("sidebar-item")).toHaveAttribute("data-channel-id", DEV);

  // into the section first, then from there into 운영, below its channel 기획
  await rowOf(page, GEN).dragTo(place(page, "즐겨찾기"));
  await expect(place(page, "즐겨찾기").getByTestId("sidebar-item")).toHaveAttribute("data-channel-id", GEN);
  const box = (await rowOf(page, PLAN).boundingBox())!;
  await rowOf(page, GEN).dragTo(rowOf(page, PLAN), { targetPosition: { x: 20, y: box.height - 3 } });
  await expect.poll(() => idsIn(page, "운영")).toEqual([PLAN, GEN]);
  await expect(place(page, "즐겨찾기")).toContainText("채널을 여기로 끌어다 놓으세요");

  expect(await changes(page)).toEqual([
    ["PUT", `/channels/${DEV}/placement`, { category_id: CAT_A, anchor_id: null, after: true }],
    ["PATCH", `/channels/${GEN}/members/@me`, { section_id: SECTION }],
    ["PUT", `/channels/${GEN}/placement`, { category_id: CAT_B, anchor_id: PLAN, after: true }],
    ["PATCH", `/channels/${GEN}/members/@me`, { section_id: null }],
  ]);
});

test("a refused category move leaves the channel where it was and says why", async ({ open }) => {
  const page = await open(
    start(true, { [`PUT /channels/${GEN}/placement`]: { error: { message: "카테고리를 찾을 수 없습니다" } } }),
  );
  await rowOf(page, GEN).dragTo(rowOf(page, PLAN), { targetPosition: { x: 20, y: 3 } });
  await expect(page.getByText("#일반 채널을 옮기지 못했습니다. 카테고리를 찾을 수 없습니다")).toBeVisible();
  await expect(place(page, "채널").locator(`[data-channel-id="${GEN}"]`)).toBeVisible();
  await expect(place(page, "운영").getByTestId("sidebar-item")).toHaveCount(1);
  expect(await changes(page)).toEqual([
    ["PUT", `/channels/${GEN}/placement`, { category_id: CAT_B, anchor_id: PLAN, after: false }],
  ]);
});

test("a channel not joined is previewed: back to the directory, or joined and then written in", async ({ open }) => {
  const design = { id: DESIGN, kind: "text", name: "디자인", position: 5, is_private: false, membership: null };
  const joined = { ...design, membership: { starred: false, muted: false, section_id: null } };
  const page = await open({
    ...start(false),
    routes: {
      ...membersOf(DESIGN),
      "GET /channels/browse": { answer: [design] },
      [`PUT /channels/${DESIGN}/members/@me`]: [
        { error: { message: "잠시 후 다시 시도해 주세요" } },
        { answer: joined },
      ],
    },
  });
  await sidebar(page).getByRole("button", { name: "채널 탐색" }).click();
  const directory = page.getByRole("region", { name: "채널 탐색" });
  await directory.getByRole("button", { name: "디자인" }).click();
  const view = page.getByRole("region", { name: "디자인" });
  await expect(view).toContainText("#디자인 채널을 미리 보는 중입니다.");
  await expect(view.getByRole("textbox")).toHaveCount(0);

  await view.getByRole("button", { name: "채널 탐색으로" }).click();
  await expect(directory.getByTestId("browse-row")).toHaveCount(1);
  await directory.getByRole("button", { name: "디자인" }).click();

  // a failed join says why and keeps the preview
  await view.getByRole("button", { name: "채널 참여" }).click();
  await expect(view.getByText("잠시 후 다시 시도해 주세요")).toBeVisible();
  await expect(view.getByRole("textbox")).toHaveCount(0);
  await view.getByRole("button", { name: "채널 참여" }).click();
  await expect(view.getByRole("textbox")).toBeVisible();
  await expect(view).not.toContainText("미리 보는 중");
  await expect(rowOf(page, DESIGN)).toBeVisible();
  expect(await changes(page)).toEqual([
    ["PUT", `/channels/${DESIGN}/members/@me`, null],
    ["PUT", `/channels/${DESIGN}/members/@me`, null],
  ]);
});

test("a reply quote jumps to the quoted message, but not to a blocked person's, whose words stay covered", async ({
  open,
}) => {
  const base = cases("list_messages", "newest page")[0]!.answer as Record<string, unknown>[];
  const id = (n: number) => `01973c5e-9${String(n).padStart(3, "0")}-7000-8000-000000000000`;
  const message = (n: number, mine: boolean, fields: Record<string, unknown>) => ({
    ...base[mine ? 0 : 1],
    id: id(n),
    ...fields,
  });
  const quote = (n: number, author: string, name: string, excerpt: string) => ({
    reply_to: id(n),
    reply_preview: { author_id: author, author_name: name, excerpt, thread_id: null },
  });
  const page = await open(
    inChannel(
      [
        message(1, true, { content: "회의는 3시입니다" }),
        message(2, false, { content: "비밀 계획" }),
        message(3, true, { content: "그건 안 돼요", ...quote(2, JUNHO, "박준호", "비밀 계획") }),
        message(4, true, { content: "정정합니다", ...quote(1, ME, "김민지", "회의는 3시입니다") }),
      ],
      { routes: { "GET /users/@me/blocks": { answer: [JUNHO] } } },
    ),
  );
  const row = (n: number) => page.locator(`[data-testid="message"][data-message-id="${id(n)}"]`);
  await expect(row(2)).toContainText("차단한 사용자의 메시지입니다.");
  const blockedQuote = row(3).getByTestId("reply-quote");
  await expect(blockedQuote).toBeDisabled();
  await expect(blockedQuote).toContainText("차단한 사용자의 메시지입니다.");
  await expect(row(3)).not.toContainText("비밀 계획");

  await row(4).getByTestId("reply-quote").click();
  await expect(row(1)).toHaveClass(/flash/);
  await expect(row(2)).not.toHaveClass(/flash/);
});

test("a reply quote loads the page around a quoted message that is not loaded, and opens the thread of a thread reply", async ({
  open,
}) => {
  const base = cases("list_messages", "newest page")[0]!.answer as Record<string, unknown>[];
  const id = (n: number) => `01973c5e-9${String(n).padStart(3, "0")}-7000-8000-000000000000`;
  const at = (n: number) => new Date(Date.UTC(2026, 5, 2, 1, n)).toISOString();
  const message = (n: number, fields: Record<string, unknown> = {}) => ({
    ...base[1],
    id: id(n),
    content: `글 ${n}`,
    created_at: at(n),
    ...fields,
  });
  const quote = (n: number, threadId: string | null) => ({
    reply_to: id(n),
    reply_preview: { author_id: JUNHO, author_name: "박준호", excerpt: `글 ${n}`, thread_id: threadId },
  });
  // a full newest page (more history to come) whose last messages quote one beyond it and a thread reply
  const newest = Array.from({ length: 50 }, (_, i) => message(i + 10));
  newest.push(message(60, quote(1, null)), message(61, quote(900, id(800))));
  newest.splice(0, 2);
  const root = message(800, { thread: { reply_count: 1, participant_ids: [JUNHO], last_reply_at: at(59) } });
  const page = await open(
    inChannel(null, {
      answers: { list_messages: [{ answer: newest }, { answer: [message(1), message(2)] }] },
      routes: {
        [`GET /channels/${GEN}/messages/${id(800)}/thread`]: {
          answer: { messages: [root, message(900, { thread_id: id(800) })] },
        },
      },
    }),
  );
  const row = (n: number) => page.locator(`[data-testid="message"][data-message-id="${id(n)}"]`);
  await row(61).getByTestId("reply-quote").click();
  const thread = page.locator('[data-testid="panel"][data-panel="thread"]');
  await expect(thread.locator(`[data-message-id="${id(900)}"]`)).toContainText("글 900");
  expect((await requests(page, "list_messages")).length).toBe(1);

  await row(60).getByTestId("reply-quote").click();
  await expect(row(1)).toHaveClass(/flash/);
  await expect(row(1)).toBeInViewport();
  const pages = await requests(page, "list_messages");
  expect(pages.map((p) => p.around ?? null)).toEqual([null, id(1)]);
});
