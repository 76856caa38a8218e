// The person and unit menus of the organisation chart: what each offers by permission, the
// copy items, the unit move and the way into the administration dialog.
import type { Page } from "@playwright/test";
import { cases, expect, requests, test } from "./fixtures";
import { BIT, JUNHO, ME, UNIT, ok, perms, readyWith, withRoutes } from "./work-server";

const GENERAL = "0190a1b2-1000-4000-8000-0000000000c1";
const HQ = "0190a1b2-7000-4000-8000-0000000000a1";
const DESIGN = "0190a1b2-7000-4000-8000-0000000000a2";
// 플랫폼팀 sits under 개발본부, beside 디자인팀
const UNITS = [
  { id: HQ, parent_id: null, name: "개발본부", position: 0, leader_id: null },
  { id: UNIT, parent_id: HQ, name: "플랫폼팀", position: 0, leader_id: JUNHO },
  { id: DESIGN, parent_id: HQ, name: "디자인팀", position: 1, leader_id: null },
];

function signedIn(permissions: number, extra: Record<string, unknown> = { org_units: UNITS }) {
  return {
    answers: { restore_session: cases("restore_session", "stored session") },
    defaults: { list_messages: { ok: [] } },
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", readyWith(permissions, extra)],
    ] as [string, unknown][],
  };
}

async function chart(page: Page) {
  await page.getByRole("button", { name: "조직도", exact: true }).click();
  return page.locator('[data-panel="org"]');
}

const MEMBER = perms(BIT.VIEW_CHANNEL, BIT.SEND_MESSAGES);

test("a member's person menus: himself, and a colleague whose conversation has no voice", async ({ open, page }) => {
  // both are in the open channel already, so neither is offered for inviting
  await withRoutes(page, [{ at: `GET /channels/${GENERAL}/members`, answers: [ok([ME, JUNHO])] }]);
  await open(signedIn(MEMBER));
  const panel = await chart(page);
  const self = panel.locator(`[data-testid="org-person"][data-user-id="${ME}"]`);
  await self.getByRole("button", { name: "사람 메뉴" }).click();
  await expect(self.getByRole("menu").locator("li")).toHaveText([
    "김민지 · @minji.kim",
    "프로필 보기",
    "내 프로필 편집",
    "상태 설정",
    "나에게 메시지 보내기",
    "보낸 메시지 검색",
    "이름 복사",
    "아이디 복사",
  ]);
  await self.getByRole("button", { name: "사람 메뉴" }).click();
  // the existing conversation with 박준호 lacks the voice right, and the member cannot start new ones
  const other = panel.locator(`[data-testid="org-person"][data-user-id="${JUNHO}"]`);
  await other.click({ button: "right" });
  await expect(other.getByRole("menuitem")).toHaveText([
    "프로필 보기",
    "메시지 보내기",
    "함께할 일정 만들기…",
    "보낸 메시지 검색",
    "이름 복사",
    "아이디 복사",
  ]);
  await other.getByRole("menuitem", { name: "메시지 보내기" }).click();
  await expect(other.getByRole("menu")).toHaveCount(0);
  expect(await requests(page, "open_dm")).toEqual([]);
  await expect(page.getByTestId("sidebar-item").filter({ hasText: "박준호" })).toHaveAttribute("aria-current", /./);

  await other.click({ button: "right" });
  await other.getByRole("menuitem", { name: "보낸 메시지 검색" }).click();
  await expect(page.getByRole("tab", { name: "메시지", exact: true })).toHaveAttribute("aria-selected", "true");
  await expect(page.getByLabel("보낸 사람")).toHaveValue(JUNHO);
});

test("the user's own items open his profile and status dialogs", async ({ open, page }) => {
  await open(signedIn(MEMBER));
  const panel = await chart(page);
  const self = panel.locator(`[data-testid="org-person"][data-user-id="${ME}"]`);
  for (const [item, dialog, field] of [
    ["내 프로필 편집", "프로필 편집", "표시 이름"],
    ["상태 설정", "상태 설정", "상태를 입력하세요"],
  ] as const) {
    await self.getByRole("button", { name: "사람 메뉴" }).click();
    await self.getByRole("menuitem", { name: item, exact: true }).click();
    const shown = page.getByRole("dialog", { name: dialog, exact: true });
    await expect(shown.getByLabel(field)).toBeVisible();
    await shown.getByRole("button", { name: "취소" }).click();
    await expect(shown).toHaveCount(0);
  }
});

test("an event with a colleague: without a calendar that takes it a toast says so, else the calendar's form from the next full hour with him attending", async ({
  open,
  page,
}) => {
  const CAL = "0190a1b2-a000-4000-8000-000000000001";
  const VIEW = "0190a1b2-a000-4000-8000-000000000002";
  const team = { id: CAL, name: "팀 일정", owner_id: ME, role: "owner" };
  const shared = { id: VIEW, name: "공유 일정", owner_id: JUNHO, role: "view" };
  await open({
    ...signedIn(MEMBER),
    routes: {
      "GET /calendars": [{ answer: [shared] }, { answer: [shared, team] }],
      "POST /events": [{ answer: { id: "0190a1b2-b000-4000-8000-000000000001" } }],
    },
  });
  await page.clock.setFixedTime(new Date(2026, 5, 3, 10, 20));
  const panel = await chart(page);
  const other = panel.locator(`[data-testid="org-person"][data-user-id="${JUNHO}"]`);
  await other.getByRole("button", { name: "사람 메뉴" }).click();
  await other.getByRole("menuitem", { name: "함께할 일정 만들기…" }).click();
  await expect(page.getByRole("status").filter({ hasText: "일정을 만들 수 있는 캘린더가 없습니다." })).toBeVisible();
  await expect(page.getByRole("dialog", { name: "새 일정" })).toHaveCount(0);

  await other.getByRole("button", { name: "사람 메뉴" }).click();
  await other.getByRole("menuitem", { name: "함께할 일정 만들기…" }).click();
  const form = page.getByRole("dialog", { name: "새 일정" });
  await expect(form.getByLabel("캘린더").locator("option")).toHaveText(["팀 일정"]);
  await expect(form.getByRole("checkbox", { name: "박준호" })).toBeChecked();
  await form.getByLabel("제목").fill("점심 회의");
  await form.getByRole("button", { name: "저장" }).click();
  await expect(form).toHaveCount(0);
  const posts = (await requests(page, "api_call")).filter((a) => a.method === "POST" && a.path === "/events");
  expect(posts.map((a) => a.body)).toEqual([
    expect.objectContaining({
      calendar_id: CAL,
      title: "점심 회의",
      all_day: false,
      starts_at: new Date(2026, 5, 3, 11).toISOString(),
      ends_at: new Date(2026, 5, 3, 12).toISOString(),
      attendee_ids: [JUNHO],
    }),
  ]);
});

test("copying a colleague's user name tells so; an organiser invites him into the open channel and moves him to another unit", async ({
  open,
  page,
}) => {
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await withRoutes(page, [
    { at: `GET /channels/${GENERAL}/members`, answers: [ok([ME])] },
    { at: `POST /channels/${GENERAL}/members`, answers: [ok(null)] },
    {
      at: "PUT /org/members",
      answers: [{ err: { message: "missing permission: MANAGE_ORG" } }, ok(null)],
    },
  ]);
  await open(signedIn(perms(BIT.MANAGE_ORG, BIT.VIEW_CHANNEL)));
  const panel = await chart(page);
  const other = panel.locator(`[data-testid="org-person"][data-user-id="${JUNHO}"]`);
  await other.getByRole("button", { name: "사람 메뉴" }).click();
  await other.getByRole("menuitem", { name: "아이디 복사" }).click();
  await expect(page.getByRole("status").filter({ hasText: "아이디 복사 완료" })).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("junho.park");

  await other.getByRole("button", { name: "사람 메뉴" }).click();
  await other.getByRole("menuitem", { name: "현재 채널에 초대…" }).click();
  const invite = page.getByRole("dialog", { name: "#일반에 사람 추가" });
  await invite.getByRole("button", { name: "추가" }).click();
  await expect(invite).toHaveCount(0);
  // the open channel's read mark may be posted meanwhile; only the invitation matters here
  const posts = (await requests(page, "api_call")).filter(
    (a) => a.method === "POST" && !String(a.path).endsWith("/read"),
  );
  expect(posts.map((a) => [a.path, a.body])).toEqual([[`/channels/${GENERAL}/members`, { user_ids: [JUNHO] }]]);

  await other.click({ button: "right" });
  await expect(other.getByRole("menuitem", { name: "사원관리…" })).toHaveCount(0);
  await other.getByRole("menuitem", { name: "소속 변경…" }).click();
  const dialog = page.getByRole("dialog", { name: "소속 변경" });
  await expect(dialog.getByText("현재 소속 · 개발본부 › 플랫폼팀")).toBeVisible();
  // the dialog is drawn inside the person's row, but pressing in it is no press on the row
  await dialog.getByText("현재 소속 · 개발본부 › 플랫폼팀").click();
  await expect(page.locator('[data-panel="profile"]')).toHaveCount(0);
  const select = dialog.getByLabel("새 소속");
  await expect(select.locator("option")).toHaveText([
    "개발본부",
    "개발본부 › 플랫폼팀",
    "개발본부 › 디자인팀",
    "소속 미지정",
  ]);
  await select.selectOption({ label: "개발본부 › 디자인팀" });
  await dialog.getByRole("button", { name: "저장" }).click();
  await expect(dialog.getByRole("alert")).toHaveText("소속을 변경할 수 없습니다.");
  await dialog.getByRole("button", { name: "저장" }).click();
  await expect(dialog).toHaveCount(0);
  await expect(page.getByRole("status").filter({ hasText: "박준호님의 소속을 변경했습니다." })).toBeVisible();
  const puts = (await requests(page, "api_call")).filter((a) => a.path === "/org/members");
  expect(puts.map((a) => [a.method, a.body])).toEqual([
    ["PUT", [{ user_id: JUNHO, org_unit_id: DESIGN }]],
    ["PUT", [{ user_id: JUNHO, org_unit_id: DESIGN }]],
  ]);
});

test("the unit menu: a member copies and exports, an organiser opens the unit in administration", async ({
  open,
  page,
}) => {
  await open(signedIn(MEMBER));
  let panel = await chart(page);
  const head = (p: typeof panel) =>
    p.locator(".qm-unit-head").filter({ has: page.locator(`[data-unit-id="${UNIT}"]`) });
  await head(panel).getByRole("button", { name: "조직 메뉴" }).click();
  await expect(head(panel).getByRole("menu").locator("li")).toHaveText([
    "플랫폼팀 · 2명",
    "접기",
    "조직장 프로필 보기",
    "부서 연락처 내보내기…",
    "조직 이름 복사",
    "전체 경로 복사",
  ]);
  await head(panel).getByRole("menuitem", { name: "부서 연락처 내보내기…" }).click();
  const exporter = page.getByRole("dialog", { name: "조직도 연락처 내보내기" });
  await expect(exporter.getByLabel("내보낼 범위")).toHaveValue(`unit:${UNIT}`);
  await exporter.getByRole("button", { name: "취소" }).click();

  await page.reload();
  await open(signedIn(perms(BIT.MANAGE_ORG)));
  panel = await chart(page);
  await head(panel).click({ button: "right" });
  await head(panel).getByRole("menuitem", { name: "이름 바꾸기…" }).click();
  const admin = page.getByRole("dialog", { name: "워크스페이스 관리" });
  await expect(admin.getByRole("tab", { name: "조직도" })).toHaveAttribute("aria-selected", "true");
  await expect(admin.getByRole("heading", { name: "플랫폼팀" })).toBeVisible();
});

// 김민지 (the user) without a unit
const UNPLACED = (readyWith(0) as { d: { members: { user: { id: string }; profile: object }[] } }).d.members.map((m) =>
  m.user.id === ME ? { ...m, profile: { ...m.profile, org_unit_id: null } } : m,
);
const EMPTY_CASES: [string, number, Record<string, unknown>, string[], boolean][] = [
  [
    "a member sees an empty chart",
    MEMBER,
    { org_units: [] },
    ["아직 조직도가 없습니다", "관리자가 조직도를 등록하면 여기에 표시됩니다."],
    false,
  ],
  [
    "an organiser sees an empty chart",
    perms(BIT.MANAGE_ORG),
    { org_units: [] },
    ["아직 조직도가 없습니다", "위의 편집 버튼을 눌러 본부와 팀을 만들어 보세요."],
    true,
  ],
  [
    "a member without a unit",
    MEMBER,
    { org_units: UNITS, members: UNPLACED },
    ["내 소속이 아직 지정되지 않았습니다. 관리자에게 요청하세요."],
    false,
  ],
];
for (const [who, permissions, extra, texts, edit] of EMPTY_CASES) {
  test(`the chart's notes: ${who}`, async ({ open, page }) => {
    await open(signedIn(permissions, extra));
    const panel = await chart(page);
    for (const t of texts) await expect(panel.getByText(t)).toBeVisible();
    const button = panel.getByRole("button", { name: "조직도 편집" });
    if (!edit) await expect(button).toHaveCount(0);
    else {
      await button.click();
      const admin = page.getByRole("dialog", { name: "워크스페이스 관리" });
      await expect(admin.getByRole("tab", { name: "조직도" })).toHaveAttribute("aria-selected", "true");
    }
  });
}

test("an account manager goes from the person menu to that member's management", async ({ open, page }) => {
  await withRoutes(page, [
    { at: "GET /admin/employment", answers: [ok(cases("api_call", "employment list")[0]!.answer)] },
  ]);
  await open(signedIn(perms(BIT.MANAGE_USERS)));
  const panel = await chart(page);
  const other = panel.locator(`[data-testid="org-person"][data-user-id="${JUNHO}"]`);
  await other.getByRole("button", { name: "사람 메뉴" }).click();
  await expect(other.getByRole("menuitem", { name: "소속 변경…" })).toHaveCount(0);
  await other.getByRole("menuitem", { name: "사원관리…" }).click();
  await expect(
    page.getByRole("dialog", { name: "워크스페이스 관리" }).getByRole("tab", { name: "사원관리" }),
  ).toHaveAttribute("aria-selected", "true");
  await expect(page.getByRole("dialog", { name: "사원관리 · 박준호 (@junho.park)" })).toBeVisible();
});

test("the online list has the same person menu", async ({ open, page }) => {
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await open(signedIn(MEMBER));
  await page.getByRole("button", { name: /^접속 중/ }).click();
  const row = page.locator('[data-panel="online"] [data-testid="person-row"]').filter({ hasText: "박준호" });
  await row.click({ button: "right" });
  await expect(row.getByRole("menu").locator("li").first()).toHaveText("박준호 · @junho.park");
  await row.getByRole("menuitem", { name: "이름 복사" }).click();
  await expect(page.getByRole("status").filter({ hasText: "이름 복사 완료" })).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("박준호");
});

const CHANNELS = (readyWith(0) as { d: { channels: { kind: string }[] } }).d.channels;

test("pressing a colleague online opens the conversation with him, else his profile", async ({ open, page }) => {
  const row = page.locator('[data-panel="online"] [data-testid="person-row"]').filter({ hasText: "박준호" });
  // a conversation with him exists: it opens
  await open(signedIn(MEMBER));
  await page.getByRole("button", { name: /^접속 중/ }).click();
  await row.locator(".qm-person-name").click();
  await expect(page.getByTestId("sidebar-item").filter({ hasText: "박준호" })).toHaveAttribute("aria-current", /./);
  await expect(page.getByRole("dialog", { name: "박준호 프로필" })).toHaveCount(0);

  // none, and the member may not start one: his profile
  await page.reload();
  await open(signedIn(MEMBER, { org_units: UNITS, channels: CHANNELS.filter((c) => c.kind !== "dm") }));
  await page.getByRole("button", { name: /^접속 중/ }).click();
  await row.locator(".qm-person-name").click();
  await expect(page.getByRole("dialog", { name: "박준호 프로필" })).toBeVisible();
  expect(await requests(page, "open_dm")).toEqual([]);
});

const CREATING = ["부서 채팅 채널 만들기…", "부서 음성 채널 만들기…"];
const LED_BY_ME = UNITS.map((u) => (u.id === DESIGN ? { ...u, leader_id: ME } : u));
const UNIT_MENU_CASES: [string, number, Record<string, unknown>[], string[]][] = [
  ["a member", MEMBER, UNITS, []],
  ["the unit's leader", MEMBER, LED_BY_ME, CREATING],
  ["a channel manager", perms(BIT.MANAGE_CHANNELS), UNITS, CREATING],
];
for (const [who, permissions, units, creating] of UNIT_MENU_CASES) {
  test(`a unit's channels are made from the chart by its leader or a channel manager: ${who}`, async ({
    open,
    page,
  }) => {
    await open(signedIn(permissions, { org_units: units }));
    const panel = await chart(page);
    const head = panel.locator(".qm-unit-head").filter({ has: page.locator(`[data-unit-id="${DESIGN}"]`) });
    await head.getByRole("button", { name: "조직 메뉴" }).click();
    const items = await head.getByRole("menuitem").allTextContents();
    expect(items.filter((t) => t.startsWith("부서 ") && t.endsWith("만들기…"))).toEqual(creating);
    await expect(head.getByRole("button", { name: "디자인팀 부서 그룹 만들기" })).toHaveCount(creating.length ? 1 : 0);
    if (!creating.length) return;
    await head.getByRole("menuitem", { name: "부서 음성 채널 만들기…" }).click();
    await expect(page.getByRole("dialog").filter({ hasText: "디자인팀" })).toBeVisible();
  });
}

test("a profile opened from the chart leads back to its unit, opened with the units above it", async ({
  open,
  page,
}) => {
  await open(signedIn(MEMBER));
  let panel = await chart(page);
  await panel.locator(`[data-testid="org-person"][data-user-id="${JUNHO}"] .qm-person-name`).click();
  const profile = page.getByRole("dialog", { name: "박준호 프로필" });
  const back = profile.getByRole("button", { name: "조직도의 플랫폼팀(으)로 돌아가기" });
  await expect(back).toHaveText("‹ 플랫폼팀");
  // the chart is closed meanwhile (its button lies under the profile, so the click is sent to it
  // directly), and both units left folded
  await page.getByRole("button", { name: "조직도", exact: true }).dispatchEvent("click");
  await expect(page.locator('[data-panel="org"]')).toHaveCount(0);
  await page.evaluate(
    ([hq, unit]) => localStorage.setItem("qm.org.open", JSON.stringify({ [hq!]: false, [unit!]: false })),
    [HQ, UNIT],
  );
  await back.click();
  await expect(profile).toHaveCount(0);
  panel = page.locator('[data-panel="org"]');
  for (const id of [HQ, UNIT])
    await expect(panel.locator(`[data-testid="org-unit"][data-unit-id="${id}"]`)).toHaveAttribute(
      "aria-expanded",
      "true",
    );
  await expect(panel.locator(`[data-testid="org-person"][data-user-id="${JUNHO}"]`)).toBeVisible();
  expect(JSON.parse((await page.evaluate(() => localStorage.getItem("qm.org.open")))!)).toEqual({
    [HQ]: true,
    [UNIT]: true,
  });

  // a profile opened elsewhere has no way back
  await page.getByRole("button", { name: /^접속 중/ }).click();
  await page
    .locator('[data-panel="online"] [data-testid="person-row"]')
    .getByRole("button", { name: "사람 메뉴" })
    .click();
  await page.getByRole("menuitem", { name: "프로필 보기" }).click();
  await expect(profile).toBeVisible();
  await expect(back).toHaveCount(0);
});

// 박준호 leads 플랫폼팀 and has filled in his work information and contacts
const DETAILED = (readyWith(0) as { d: { members: { user: { id: string }; profile: object }[] } }).d.members.map((m) =>
  m.user.id === JUNHO
    ? {
        ...m,
        profile: {
          ...m.profile,
          org_unit_id: UNIT,
          title: "팀장",
          responsibilities: "결제 서비스",
          work_location: "판교 3층",
          timezone: "Asia/Seoul",
          bio: "문의는 메시지로 주세요.",
          email: "junho.park@example.com",
          phone: "02-123-4567",
          status: { emoji: "📅", text: "회의 중", expires_at: null },
        },
      }
    : m,
);

test("a unit's leader profile and a person's profile say who he is and how to reach him", async ({ open, page }) => {
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await open(signedIn(MEMBER, { org_units: UNITS, members: DETAILED }));
  const panel = await chart(page);
  const head = panel.locator(".qm-unit-head").filter({ has: page.locator(`[data-unit-id="${UNIT}"]`) });
  await head.getByRole("button", { name: "조직 메뉴" }).click();
  await head.getByRole("menuitem", { name: "조직장 프로필 보기" }).click();
  const profile = page.getByRole("dialog", { name: "박준호 프로필" });
  await expect(profile.getByRole("heading", { name: "박준호" })).toBeVisible();
  await expect(profile.getByText("선임 · 팀장")).toBeVisible();
  // connected from the desktop and a phone, as the server listed them
  await expect(profile.getByTestId("profile-presence")).toHaveText("온라인 · PC 앱 · 모바일");
  await expect(profile.getByText("📅 회의 중")).toBeVisible();
  await expect(profile.getByText("문의는 메시지로 주세요.")).toBeVisible();
  const work = profile.getByRole("region", { name: "업무 정보" });
  await expect(work.locator("dt")).toHaveText(["소속", "조직장", "담당 업무", "근무지", "현지 시각", "그룹"]);
  await expect(work.locator("dd").first()).toHaveText("개발본부 › 플랫폼팀");
  await expect(work.locator("dd").nth(1)).toHaveText("플랫폼팀");
  const contacts = profile.getByRole("region", { name: "연락처" });
  await expect(contacts.getByRole("link", { name: "junho.park@example.com" })).toHaveAttribute(
    "href",
    "mailto:junho.park@example.com",
  );
  await expect(contacts.getByRole("link", { name: "02-123-4567" })).toHaveAttribute("href", "tel:021234567");
  await contacts.getByRole("button", { name: "전화번호 복사" }).click();
  await expect(page.getByRole("status").filter({ hasText: "전화번호 복사 완료" })).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("02-123-4567");
  await page.keyboard.press("Escape");
  await expect(profile).toHaveCount(0);

  // pressing a person's row opens his profile too, but not when pressing its buttons
  const junho = panel.locator(`[data-testid="org-person"][data-user-id="${JUNHO}"]`);
  await junho.getByRole("button", { name: "사람 메뉴" }).click();
  await expect(profile).toHaveCount(0);
  await junho.getByRole("button", { name: "사람 메뉴" }).click();
  await junho.getByText("박준호").click();
  await expect(profile.getByTestId("profile-presence")).toBeVisible();
  await profile.getByRole("button", { name: "닫기" }).click();
  await expect(profile).toHaveCount(0);

  // the user's own profile from his person menu: no contacts given, so no contact section
  const self = panel.locator(`[data-testid="org-person"][data-user-id="${ME}"]`);
  await self.getByRole("button", { name: "사람 메뉴" }).click();
  await self.getByRole("menuitem", { name: "프로필 보기" }).click();
  const mine = page.getByRole("dialog", { name: "김민지 프로필" });
  await expect(mine.getByTestId("profile-presence")).toHaveText("온라인 · PC 앱");
  await expect(mine.getByRole("region", { name: "연락처" })).toHaveCount(0);
  await mine.getByRole("button", { name: "닫기" }).click();
  await expect(mine).toHaveCount(0);
});

test("the search view's people have the same person menu", async ({ open, page }) => {
  await withRoutes(page, [
    { at: "GET /search", answers: [ok({ messages: [], total: 0 })] },
    { at: "GET /search/files", answers: [ok({ files: [] })] },
  ]);
  await open(signedIn(MEMBER));
  await expect(page.getByTestId("sidebar-item").first()).toBeVisible();
  await page.keyboard.press("Control+k");
  await page.getByRole("dialog").getByRole("combobox").fill("준호");
  await page.keyboard.press("Enter");
  const view = page.getByRole("region", { name: "검색" });
  await view.getByRole("tab", { name: "사람" }).click();
  const row = view.locator(`[data-testid="search-person"][data-user-id="${JUNHO}"]`);
  await row.click({ button: "right" });
  await expect(row.getByRole("menu").locator("li").first()).toHaveText("박준호 · @junho.park");
  await row.getByRole("menuitem", { name: "프로필 보기" }).click();
  await expect(page.getByRole("dialog", { name: "박준호 프로필" }).getByText("@junho.park")).toBeVisible();
});

test("a direct message's details are the other person's profile", async ({ open, page }) => {
  await open(signedIn(MEMBER, { org_units: UNITS, members: DETAILED }));
  await page.getByTestId("sidebar-item").filter({ hasText: "박준호" }).click();
  await page.getByTestId("channel-header").getByTestId("channel-menu").click();
  await page.getByRole("menuitem", { name: "대화 세부정보" }).click();
  const panel = page.locator('[data-panel="details"]');
  await expect(panel.getByRole("heading", { name: "대화 정보" })).toBeVisible();
  await expect(panel.getByRole("heading", { name: "박준호" })).toBeVisible();
  await expect(panel.getByText("선임 · 팀장")).toBeVisible();
  await expect(panel.getByTestId("profile-presence")).toHaveText("온라인 · PC 앱 · 모바일");
  await expect(panel.getByText("📅 회의 중")).toBeVisible();
  await expect(panel.getByRole("region", { name: "업무 정보" }).locator("dt")).toHaveText([
    "소속",
    "조직장",
    "담당 업무",
    "근무지",
    "현지 시각",
    "그룹",
  ]);
  await expect(
    panel.getByRole("region", { name: "연락처" }).getByRole("link", { name: "junho.park@example.com" }),
  ).toHaveAttribute("href", "mailto:junho.park@example.com");
  // the same view, so no floating copy of it opens beside the panel
  await expect(page.locator('[data-panel="profile"]')).toHaveCount(0);
});
