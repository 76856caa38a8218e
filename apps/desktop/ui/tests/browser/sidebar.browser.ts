// The sidebar's unit groups, categories and own sections with their menus, the new direct
// message and the channel directory, in the browser against the fake native side.
import type { Page } from "@playwright/test";
import { answeredAs, asManager, cases, expect, membersOf, ready, requests, test, type Native } from "./fixtures";

type Ready = {
  d: {
    me: { permissions: number };
    channels: Record<string, unknown>[];
    categories: { id: string; name: string; position: number }[];
    sections: { id: string; name: string; position: number }[];
  };
};
const DEV = "0190a1b2-1000-4000-8000-0000000000c2";
const UNIT = "0190a1b2-7000-4000-8000-000000000001";
const SECTION = "0190a1b2-8000-4000-8000-000000000001";
const CAT_A = "0190a1b2-9000-4000-8000-000000000001";
const CAT_B = "0190a1b2-9000-4000-8000-000000000002";
const CAT_C = "0190a1b2-9000-4000-8000-000000000003";
const UNIT_VOICE = "0190a1b2-1000-4000-8000-0000000000e7";
const DESIGN = "0190a1b2-1000-4000-8000-0000000000c9";

/** A start with the 개발 channel in a category, a second category and a voice room of the user's unit. */
function start(manager: boolean): Native {
  const r = structuredClone(ready) as unknown as Ready;
  if (manager) r.d.me.permissions = 2 ** 35 - 1;
  r.d.categories = [
    { id: CAT_A, name: "프로젝트", position: 0 },
    { id: CAT_B, name: "운영", position: 1 },
  ];
  r.d.channels = r.d.channels.map((c) => (c.id === DEV ? { ...c, category_id: CAT_A } : c));
  r.d.channels.push({
    ...r.d.channels[0],
    id: UNIT_VOICE,
    kind: "voice",
    name: "팀 회의",
    org_unit_id: UNIT,
    membership: null,
  });
  return {
    answers: { restore_session: cases("restore_session", "stored session") },
    defaults: { list_messages: { ok: [] } },
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", r],
    ],
  };
}

const sidebar = (page: Page) => page.getByTestId("sidebar");
const headings = (page: Page) => sidebar(page).getByRole("heading").allTextContents();
const menuOf = async (page: Page, section: string, item: string) => {
  await page.locator(`[data-testid="section-menu"][data-section="${section}"]`).click();
  await page.getByRole("menuitem", { name: item, exact: true }).click();
};
const calls = async (page: Page) =>
  (await requests(page, "api_call"))
    .filter((a) => a.method !== "GET" && !String(a.path).endsWith("/read"))
    .map((a) => [a.method, a.path, a.body ?? null]);

test("unit groups and categories show their channels; a manager moves, creates and deletes categories", async ({
  open,
}) => {
  const created = { id: CAT_C, name: "외부 협력", position: 2 };
  const page = await open({
    ...start(true),
    routes: {
      "POST /categories": [{ answer: created }],
      ...answeredAs("category moved", `/categories/${CAT_A}`),
      ...answeredAs("category moved", `/categories/${CAT_B}`),
      ...answeredAs("category deleted", `/categories/${CAT_B}`),
    },
  });
  await expect(sidebar(page).getByRole("heading", { name: "플랫폼팀" })).toBeVisible();
  const unit = sidebar(page).getByRole("region", { name: "플랫폼팀" });
  await expect(unit.getByTestId("sidebar-item")).toHaveAttribute("data-channel-id", UNIT_VOICE);
  await expect(sidebar(page).getByRole("region", { name: "프로젝트" }).getByTestId("sidebar-item")).toHaveAttribute(
    "data-channel-id",
    DEV,
  );
  // the empty category shows to a manager; the first one cannot move further up
  await page.locator(`[data-testid="section-menu"][data-section="cat:${CAT_A}"]`).click();
  await expect(page.getByRole("menuitem", { name: "위로 이동" })).toHaveCount(0);
  await page.getByRole("menuitem", { name: "아래로 이동" }).click();
  const categoryOrder = async () => (await headings(page)).filter((h) => h === "운영" || h === "프로젝트");
  await expect.poll(categoryOrder).toEqual(["운영", "프로젝트"]);

  await menuOf(page, `cat:${CAT_B}`, "카테고리 삭제…");
  const confirm = page.getByRole("dialog", { name: "카테고리 삭제" });
  await expect(confirm).toContainText("(내가 볼 수 있는 채널 0개)");
  await confirm.getByRole("button", { name: "카테고리 삭제" }).click();
  await expect(sidebar(page).getByRole("heading", { name: "운영" })).toHaveCount(0);

  await menuOf(page, "channels", "카테고리 만들기… (모두에게 표시)");
  const dialog = page.getByRole("dialog", { name: "카테고리 만들기" });
  await dialog.getByLabel("이름").fill("  외부 협력 ");
  await dialog.getByRole("button", { name: "만들기" }).click();
  await expect(sidebar(page).getByRole("heading", { name: "외부 협력" })).toBeVisible();

  expect(await calls(page)).toEqual([
    ["PATCH", `/categories/${CAT_A}`, { position: 1 }],
    ["PATCH", `/categories/${CAT_B}`, { position: 0 }],
    ["DELETE", `/categories/${CAT_B}`, null],
    ["POST", "/categories", { name: "외부 협력" }],
  ]);
});

test("a member's own sections are created, renamed and deleted; categories keep their menu to managers", async ({
  open,
}) => {
  const made = { id: "0190a1b2-8000-4000-8000-000000000002", name: "읽을거리", position: 1 };
  const page = await open({
    ...start(false),
    routes: {
      "POST /users/@me/sections": [{ answer: made }],
      ...answeredAs("section renamed", `/users/@me/sections/${SECTION}`),
      ...answeredAs("section deleted", `/users/@me/sections/${SECTION}`),
    },
  });
  await expect(sidebar(page).getByRole("heading", { name: "프로젝트" })).toBeVisible();
  // not a manager: the empty category is hidden and the filled one has no menu
  await expect(sidebar(page).getByRole("heading", { name: "운영" })).toHaveCount(0);
  await expect(page.locator(`[data-testid="section-menu"][data-section="cat:${CAT_A}"]`)).toHaveCount(0);

  await menuOf(page, SECTION, "이름 바꾸기…");
  const rename = page.getByRole("dialog", { name: "섹션 이름 바꾸기", exact: true });
  await expect(rename.getByRole("button", { name: "저장" })).toBeDisabled();
  await rename.getByLabel("이름").fill("업무");
  await rename.getByRole("button", { name: "저장" }).click();
  await expect(sidebar(page).getByRole("heading", { name: "업무" })).toBeVisible();

  await menuOf(page, "channels", "섹션 만들기…");
  const create = page.getByRole("dialog", { name: "사이드바 섹션 만들기", exact: true });
  await create.getByLabel("이름").fill("읽을거리");
  await create.getByLabel("이름").press("Enter");
  await expect(sidebar(page).getByRole("heading", { name: "읽을거리" })).toBeVisible();

  await menuOf(page, SECTION, "섹션 삭제");
  await expect(sidebar(page).getByRole("heading", { name: "업무" })).toHaveCount(0);
  expect(await calls(page)).toEqual([
    ["PATCH", `/users/@me/sections/${SECTION}`, { name: "업무" }],
    ["POST", "/users/@me/sections", { name: "읽을거리" }],
    ["DELETE", `/users/@me/sections/${SECTION}`, null],
  ]);
});

test("a refused section deletion keeps the section and says why", async ({ open }) => {
  const page = await open({
    ...start(false),
    routes: { [`DELETE /users/@me/sections/${SECTION}`]: [{ error: { message: "권한이 없습니다" } }] },
  });
  await menuOf(page, SECTION, "섹션 삭제");
  await expect(page.getByText("권한이 없습니다")).toBeVisible();
  await expect(sidebar(page).getByRole("heading", { name: "즐겨찾기" })).toBeVisible();
});

test("새 메시지… opens the conversation with the chosen person, the existing one when there is one", async ({
  open,
}) => {
  const page = await open(asManager());
  await menuOf(page, "dms", "새 메시지…");
  await page.getByRole("dialog", { name: "새 메시지" }).getByRole("checkbox", { name: "박준호" }).click();
  await expect(page.getByRole("dialog", { name: "새 메시지" })).toHaveCount(0);
  await expect(page.getByPlaceholder("박준호에 메시지 보내기")).toBeVisible();
  expect(await requests(page, "open_dm")).toEqual([]);
});

test("the channel directory filters, previews and joins a channel", async ({ open }) => {
  const design = {
    id: DESIGN,
    kind: "text",
    name: "디자인",
    topic: "시안 공유",
    position: 5,
    is_private: false,
    org_unit_id: null,
    membership: null,
  };
  const dev = (ready as unknown as Ready).d.channels.find((c) => c.id === DEV);
  const page = await open({
    ...start(false),
    routes: {
      "GET /channels/browse": [{ answer: [design, dev] }],
      // no unread notice and no approvals in this workspace, so its entries carry no count
      "GET /notices/unread": { answer: { count: 0 } },
      "GET /approvals/status": { answer: { enabled: false } },
      // joining answers the channel with its new membership
      [`PUT /channels/${DESIGN}/members/@me`]: {
        answer: { ...design, membership: { starred: false, muted: false, notify_all: false, section_id: null } },
      },
    },
  });
  // The snapshot's unread thread, saved item and scheduled message give their entries a count.
  await expect(sidebar(page).getByTestId("nav-entry")).toHaveText([
    "공지사항",
    "일정",
    "할 일",
    "자료실",
    "주제1",
    "보관함1",
    "예약 메시지1",
    "채널 탐색",
  ]);
  await sidebar(page).getByRole("button", { name: "채널 탐색" }).click();
  const view = page.getByRole("region", { name: "채널 탐색" });
  const rows = view.getByTestId("browse-row");
  await expect(rows).toHaveCount(2);
  await expect(rows.filter({ hasText: "개발" })).toContainText("참여 중");
  await view.getByLabel("채널 이름 검색").fill("#시안");
  await expect(rows).toHaveCount(1);

  await rows.getByRole("button", { name: "디자인" }).click();
  await expect(page.getByText("#디자인 채널을 미리 보는 중입니다.")).toBeVisible();
  await sidebar(page).getByRole("button", { name: "채널 탐색" }).click();
  await expect(rows).toHaveCount(2);
  await view.getByRole("button", { name: "채널 참여" }).click();
  await expect(rows.filter({ hasText: "디자인" })).toContainText("참여 중");
  await expect(sidebar(page).locator(`[data-testid="sidebar-item"][data-channel-id="${DESIGN}"]`)).toBeVisible();
  expect(await calls(page)).toEqual([["PUT", `/channels/${DESIGN}/members/@me`, null]]);
});

test("the quick switcher keeps the chosen result in view when the arrows wrap to the last one", async ({ open }) => {
  const native = start(false);
  const r = native.afterSignIn![1]![1] as Ready & { d: { members: { user: { id: string; [k: string]: unknown } }[] } };
  const template = r.d.channels[0]!;
  for (let n = 1; n <= 8; n++)
    r.d.channels.push({
      ...template,
      id: `0190a1b2-1000-4000-8000-0000000001${String(n).padStart(2, "0")}`,
      name: `공유-${n}`,
      position: 10 + n,
    });
  const person = r.d.members[1]!;
  for (let n = 1; n <= 6; n++)
    r.d.members.push({
      ...person,
      user: {
        ...person.user,
        id: `0190a1b2-0000-4000-8000-0000000001${String(n).padStart(2, "0")}`,
        username: `share${n}`,
        display_name: `공유 담당 ${n}`,
      },
    });
  const page = await open({ ...native, routes: membersOf("0190a1b2-1000-4000-8000-000000000108") });
  await expect(sidebar(page).getByRole("heading", { name: "프로젝트" })).toBeVisible();
  await page.keyboard.press("Control+k");
  const switcher = page.getByRole("dialog", { name: "사람, 채널, 메시지, 파일 검색" });
  await switcher.getByRole("combobox").fill("공유");
  const last = switcher.getByRole("option", { name: "# 공유-8" });
  await expect(last).not.toBeInViewport();
  await switcher.getByRole("combobox").press("ArrowUp");
  await expect(last).toHaveAttribute("aria-selected", "true");
  await expect(last).toBeInViewport();
  await switcher.getByRole("combobox").press("Enter");
  await expect(page.getByTestId("channel-header")).toContainText("공유-8");
});

for (const [extra, active] of [
  [0, false],
  [20, true],
] as const)
  test(`with ${2 + extra} text channels the channel manager is ${active ? "" : "not "}an entry below the folders`, async ({
    open,
  }) => {
    const native = start(false);
    const r = native.afterSignIn![1]![1] as Ready;
    const template = r.d.channels[0]!;
    for (let n = 1; n <= extra; n++)
      r.d.channels.push({
        ...template,
        id: `0190a1b2-1000-4000-8000-0000000002${String(n).padStart(2, "0")}`,
        name: `팀-${n}`,
      });
    const page = await open(native);
    await expect(sidebar(page).getByRole("heading", { name: active ? /^일반 채널/ : /^채널$/ })).toBeVisible();
    const entry = sidebar(page).getByRole("button", { name: "채널 일괄 관리" });
    await expect(entry).toHaveCount(active ? 1 : 0);
    if (active) {
      await entry.click();
      await expect(page.getByRole("dialog", { name: "채널 일괄 관리" })).toBeVisible();
    }
  });

test("exactly one sidebar entry is current: the open view's, or the open channel's", async ({ open }) => {
  const page = await open({
    ...start(false),
    routes: { "GET /notices": { answer: { items: [], has_more: false } }, ...membersOf(DEV) },
  });
  const current = sidebar(page).locator('[aria-current="page"]');
  await sidebar(page).getByRole("button", { name: "개발", exact: true }).click();
  await expect(current).toHaveCount(1);
  await expect(current).toContainText("개발");
  await page.getByTestId("nav-entry").filter({ hasText: "공지사항" }).click();
  await expect(page.getByText("아직 등록된 공지가 없습니다.")).toBeVisible();
  await expect(current).toHaveCount(1);
  await expect(current).toHaveAttribute("data-view", "notices");
  await sidebar(page).getByRole("button", { name: "개발", exact: true }).click();
  await expect(current).toHaveCount(1);
  await expect(current).toContainText("개발");
});
