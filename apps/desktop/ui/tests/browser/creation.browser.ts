// Creating unit channels, department groups and channels in a category, a category's settings
// and permissions, and the channel manager's move to a section, in the browser against the
// fake native side.
import type { Page } from "@playwright/test";
import { answeredAs, cases, emit, expect, membersOf, ready, requests, test, type Native } from "./fixtures";

type Ready = {
  d: {
    me: { permissions: number };
    channels: (Record<string, unknown> & { id: string; membership?: Record<string, unknown> | null })[];
    categories: { id: string; name: string; position: number }[];
    org_units: Record<string, unknown>[];
  };
};
const ME = "0190a1b2-0000-4000-8000-000000000001";
const PARK = "0190a1b2-0000-4000-8000-000000000002";
const GEN = "0190a1b2-1000-4000-8000-0000000000c1";
const DEV = "0190a1b2-1000-4000-8000-0000000000c2";
const UNIT = "0190a1b2-7000-4000-8000-000000000001";
const CAT = "0190a1b2-9000-4000-8000-000000000001";
const ROLE = "0190a1b2-2000-4000-8000-000000000001";
const UNIT_VOICE = "0190a1b2-1000-4000-8000-0000000000e7";
const NEW_CHANNEL = "0190a1b2-1000-4000-8000-0000000000f1";
const NEW_SECTION = "0190a1b2-8000-4000-8000-000000000002";
const ALL = 2 ** 35 - 1;
const UNIT_SECTION = `unit:${UNIT}`;
const ADMISSION_OFF = { voice_approval: false, voice_exempt: [], voice_mute_on_join: false, voice_mic_approval: false };

/**
 * The signed-in start with a category holding 개발 and a voice room of the user's unit; the
 * user leads that unit when `leads`, and holds every permission when `manager`.
 */
function start(
  { manager, leads, edit }: { manager: boolean; leads: boolean; edit?: (r: Ready) => void },
  created?: Record<string, unknown>,
): Native {
  const r = structuredClone(ready) as unknown as Ready;
  if (manager) r.d.me.permissions = ALL;
  r.d.categories = [{ id: CAT, name: "프로젝트", position: 0 }];
  r.d.org_units = r.d.org_units.map((u) => ({ ...u, leader_id: leads ? ME : PARK }));
  r.d.channels = r.d.channels.map((c) => (c.id === DEV ? { ...c, category_id: CAT } : c));
  r.d.channels.push({ ...r.d.channels[0], id: UNIT_VOICE, kind: "voice", name: "팀 회의", org_unit_id: UNIT });
  edit?.(r);
  const answer = cases("create_channel", "public text channel")[0]!.answer as Record<string, unknown>;
  return {
    answers: {
      restore_session: cases("restore_session", "stored session"),
      ...(created ? { create_channel: [{ answer: { ...answer, id: NEW_CHANNEL, ...created } }] } : {}),
    },
    defaults: { list_messages: { ok: [] } },
    routes: membersOf(NEW_CHANNEL),
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", r],
    ],
  };
}

const menuOf = async (page: Page, section: string, item: string) => {
  await page.locator(`[data-testid="section-menu"][data-section="${section}"]`).click();
  await page.getByRole("menuitem", { name: item, exact: true }).click();
};
const changes = async (page: Page) =>
  (await requests(page, "api_call"))
    .filter((a) => a.method !== "GET" && !String(a.path).endsWith("/read"))
    .map((a) => [a.method, a.path, a.body ?? null]);

test("a unit leader makes a department group joined by the whole unit, named after it", async ({ open }) => {
  const page = await open(start({ manager: false, leads: true }, { name: "플랫폼팀 채팅", org_unit_id: UNIT }));
  await menuOf(page, "channels", "부서 그룹 만들기…");
  const dialog = page.getByRole("dialog", { name: "부서 그룹 만들기" });
  await expect(dialog.getByText(/^부서마다 사이드바에 그룹이 생기고/)).toBeVisible();
  await expect(dialog.getByRole("combobox", { name: /^부서/ })).toHaveValue(UNIT);
  await expect(dialog.getByLabel("이름")).toHaveValue("플랫폼팀 채팅");
  await expect(
    dialog.getByText("플랫폼팀 사람만 볼 수 있습니다 (현재 2명). 다른 부서에는 보이지 않습니다."),
  ).toBeVisible();
  await expect(dialog.getByRole("checkbox", { name: /^부서원 모두 참여/ })).toBeChecked();
  // everyone joins, so nobody is picked; a unit channel has no private choice
  await expect(dialog.getByRole("group", { name: "사람 추가" })).toHaveCount(0);
  await expect(dialog.getByRole("checkbox", { name: /^비공개 채널/ })).toHaveCount(0);
  await dialog.getByRole("button", { name: "만들기" }).click();
  await expect(dialog).toHaveCount(0);
  expect(await requests(page, "create_channel")).toEqual([
    {
      req: {
        name: "플랫폼팀 채팅",
        kind: "text",
        is_private: false,
        org_unit_id: UNIT,
        auto_join: true,
        ...ADMISSION_OFF,
      },
    },
  ]);
  await expect(page.locator(`[data-testid="sidebar-item"][data-channel-id="${NEW_CHANNEL}"]`)).toBeVisible();
});

test("a unit leader adds a voice channel to the unit from its group menu, with its admission settings", async ({
  open,
}) => {
  const page = await open(
    start({ manager: false, leads: true }, { kind: "voice", name: "주간 회의", org_unit_id: UNIT }),
  );
  await menuOf(page, UNIT_SECTION, "음성 채널 추가…");
  const dialog = page.getByRole("dialog", { name: "플랫폼팀 음성 채널 만들기" });
  await expect(dialog.getByPlaceholder("회의실 A")).toBeVisible();
  await expect(dialog.getByRole("group", { name: "사람 추가" })).toHaveCount(0);
  await dialog.getByLabel("이름").fill("주간 회의");
  await dialog.getByRole("checkbox", { name: /^음성·화상 채팅 입장 승인/ }).check();
  await expect(dialog.getByText("이 팀과 하위 조직 구성원은 승인 없이 입장합니다.")).toBeVisible();
  await dialog
    .getByRole("group", { name: /^승인 없이 입장할 사람/ })
    .getByRole("checkbox", { name: "박준호" })
    .check();
  await expect(dialog.getByRole("group", { name: "승인 없이 입장할 사람 · 1명" })).toBeVisible();
  await dialog.getByRole("checkbox", { name: /^입장 시 마이크 자동 음소거/ }).check();
  await dialog.getByRole("button", { name: "만들기" }).click();
  await expect(dialog).toHaveCount(0);
  expect(await requests(page, "create_channel")).toEqual([
    {
      req: {
        name: "주간 회의",
        kind: "voice",
        is_private: false,
        org_unit_id: UNIT,
        auto_join: false,
        voice_approval: true,
        voice_exempt: [PARK],
        voice_mute_on_join: true,
        voice_mic_approval: false,
      },
    },
  ]);
});

test("a member who leads nothing sees only the directory in the unit group's menu", async ({ open }) => {
  const page = await open(start({ manager: false, leads: false }));
  await page.locator(`[data-testid="section-menu"][data-section="${UNIT_SECTION}"]`).click();
  await expect(page.getByRole("menuitem")).toHaveText(["채널 탐색"]);
  await page.getByRole("menuitem", { name: "채널 탐색" }).click();
  await page.locator('[data-testid="section-menu"][data-section="channels"]').click();
  await expect(page.getByRole("menuitem", { name: "부서 그룹 만들기…" })).toHaveCount(0);
});

test("a manager creates a private channel in a category with its people as members", async ({ open }) => {
  const page = await open(start({ manager: true, leads: false }, { name: "기획", is_private: true, category_id: CAT }));
  await menuOf(page, `cat:${CAT}`, "채널 만들기…");
  const dialog = page.getByRole("dialog", { name: "채널 만들기" });
  await expect(dialog.getByLabel("카테고리")).toHaveValue(CAT);
  await dialog.getByLabel("이름").fill("기획");
  await dialog.getByRole("checkbox", { name: /^비공개 채널/ }).check();
  await dialog.getByRole("group", { name: "사람 추가" }).getByRole("checkbox", { name: "박준호" }).check();
  await dialog.getByRole("button", { name: "만들기" }).click();
  await expect(dialog).toHaveCount(0);
  expect(await requests(page, "create_channel")).toEqual([
    {
      req: {
        name: "기획",
        kind: "text",
        is_private: true,
        member_ids: [PARK],
        auto_join: false,
        ...ADMISSION_OFF,
        category_id: CAT,
      },
    },
  ]);
  // a private channel takes its people at creation: no invitation follows
  expect((await changes(page)).filter(([, p]) => String(p).endsWith("/members"))).toEqual([]);
});

test("a category's settings rename it and store its overwrites; without overwrites it says so", async ({ open }) => {
  const page = await open({
    ...start({ manager: true, leads: false }),
    routes: {
      [`GET /categories/${CAT}/overwrites`]: [{ answer: [] }],
      ...answeredAs("category renamed", `/categories/${CAT}`),
      ...answeredAs("category overwrite set", `/categories/${CAT}/overwrites/role/${ROLE}`),
      [`DELETE /categories/${CAT}/overwrites/role/${ROLE}`]: cases("api_call", "category overwrite removed")[0]!,
    },
  });
  await menuOf(page, `cat:${CAT}`, "카테고리 설정…");
  const dialog = page.getByRole("dialog", { name: "프로젝트 카테고리 설정" });
  await expect(dialog.getByRole("tab", { name: "일반" })).toHaveAttribute("aria-selected", "true");
  await expect(dialog.getByText(/\(내가 볼 수 있는 채널 1개\)\.$/)).toBeVisible();
  const save = dialog.getByRole("tabpanel", { name: "일반" }).getByRole("button", { name: "저장" });
  await expect(save).toBeDisabled();
  await dialog.getByLabel("이름").fill("프로젝트 A");
  await save.click();
  await expect(page.getByRole("dialog", { name: "프로젝트 A 카테고리 설정" }).getByRole("status")).toHaveText(
    "저장했습니다",
  );
  await expect(page.getByTestId("sidebar").getByRole("heading", { name: "프로젝트 A" })).toBeVisible();
  await page.getByRole("dialog").getByRole("button", { name: "닫기" }).click();

  await menuOf(page, `cat:${CAT}`, "권한 설정…");
  const perms = page.getByRole("dialog", { name: "프로젝트 A 카테고리 설정" }).getByRole("tabpanel", { name: "권한" });
  await expect(perms.getByText("카테고리 전용 권한이 없습니다. 서버 역할 권한을 그대로 따릅니다.")).toBeVisible();
  await expect(perms.locator("b", { hasText: "채널 보기" })).toBeVisible();
  await perms.getByRole("radiogroup", { name: "채널 보기" }).getByRole("radio", { name: "막기" }).check();
  await perms.getByRole("radiogroup", { name: "반응 추가" }).getByRole("radio", { name: "허용" }).check();
  await perms.getByRole("button", { name: "저장" }).click();
  await expect(perms.getByRole("status")).toHaveText("저장했습니다");
  await expect(perms.getByText(/^카테고리 전용 권한이 없습니다/)).toHaveCount(0);
  // back to inheriting everything removes the overwrite
  await perms.getByRole("radiogroup", { name: "채널 보기" }).getByRole("radio", { name: "역할 설정 따르기" }).check();
  await perms.getByRole("radiogroup", { name: "반응 추가" }).getByRole("radio", { name: "역할 설정 따르기" }).check();
  await perms.getByRole("button", { name: "저장" }).click();
  await expect(perms.getByText("카테고리 전용 권한이 없습니다. 서버 역할 권한을 그대로 따릅니다.")).toBeVisible();

  expect(await changes(page)).toEqual([
    ["PATCH", `/categories/${CAT}`, { name: "프로젝트 A" }],
    ["PUT", `/categories/${CAT}/overwrites/role/${ROLE}`, { allow: 2 ** 14, deny: 2 ** 10 }],
    ["DELETE", `/categories/${CAT}/overwrites/role/${ROLE}`, null],
  ]);
});

test("the channel manager moves channels into a section it makes first, clearing their star", async ({ open }) => {
  const native = start({
    manager: false,
    leads: false,
    edit: (r) => (r.d.channels.find((c) => c.id === DEV)!.membership!.starred = true),
  });
  const page = await open({
    ...native,
    routes: {
      "POST /users/@me/sections": [{ answer: { id: NEW_SECTION, name: "진행 중", position: 1 } }],
      ...answeredAs("own membership section", `/channels/${GEN}/members/@me`),
      ...answeredAs("own membership section", `/channels/${DEV}/members/@me`),
    },
  });
  await menuOf(page, "channels", "채널 일괄 관리");
  const dialog = page.getByRole("dialog", { name: "채널 일괄 관리" });
  await expect(dialog.getByText(/^자동 정리 대기 중 · 20개부터 적용 · 내 활동은/)).toBeVisible();
  await dialog.getByRole("checkbox", { name: "검색 결과 전체 선택" }).check();
  await dialog.getByRole("combobox", { name: /^일괄 작업/ }).selectOption("move");
  await expect(dialog.getByText("선택한 채널의 즐겨찾기와 보관 상태를 해제하고 이동합니다.")).toBeVisible();
  // both sit in their default place, but one is starred: only that one moves there
  await expect(dialog.getByRole("button", { name: "1개 적용" })).toBeVisible();
  await dialog.getByLabel("섹션으로 이동", { exact: true }).selectOption({ label: "새 섹션 만들기…" });
  const apply = dialog.getByRole("button", { name: "2개 적용" });
  await expect(apply).toBeDisabled();
  await dialog.getByLabel("새 섹션 이름").fill("진행 중");
  await apply.click();
  await expect(dialog.getByRole("status")).toHaveText("2개 처리 완료");
  const moved = await changes(page);
  expect(moved[0]).toEqual(["POST", "/users/@me/sections", { name: "진행 중" }]);
  expect(moved).toHaveLength(3);
  expect(moved.slice(1)).toEqual(
    expect.arrayContaining([
      ["PATCH", `/channels/${DEV}/members/@me`, { section_id: NEW_SECTION, starred: false }],
      ["PATCH", `/channels/${GEN}/members/@me`, { section_id: NEW_SECTION }],
    ]),
  );
  await page.getByRole("dialog").getByRole("button", { name: "닫기" }).click();
  await expect(
    page.getByTestId("sidebar").getByRole("region", { name: "진행 중" }).getByTestId("sidebar-item"),
  ).toHaveCount(2);
});

test("a channel the user left while the manager runs is reported, not changed", async ({ open }) => {
  const page = await open({
    ...start({ manager: false, leads: false }),
    routes: { [`PATCH /channels/${GEN}/members/@me`]: [{ answer: null, delayMs: 1500 }] },
  });
  await menuOf(page, "channels", "채널 일괄 관리");
  const dialog = page.getByRole("dialog", { name: "채널 일괄 관리" });
  await dialog.getByRole("checkbox", { name: "검색 결과 전체 선택" }).check();
  await dialog.getByRole("button", { name: "2개 적용" }).click();
  await expect(dialog.getByRole("status")).toHaveText("1 / 2 처리 중…");
  // 일반, open since the start, is the latest used and goes first; 개발 is left meanwhile
  const dev = (ready as unknown as Ready).d.channels.find((c) => c.id === DEV)!;
  await emit(page, "gateway://event", { t: "channel_upsert", d: { ...dev, membership: null } });
  await expect(dialog.getByRole("status")).toHaveText("1개 처리 완료 · 1개 실패");
  await expect(dialog.getByText("#개발 · 참여 상태가 바뀌었습니다.")).toBeVisible();
  expect(await changes(page)).toEqual([["PATCH", `/channels/${GEN}/members/@me`, { muted: true }]]);
});

test("a department group's proposed name follows the chosen unit until the user types one", async ({ open }) => {
  const DESIGN = "0190a1b2-7000-4000-8000-000000000002";
  const page = await open(
    start({
      manager: true,
      leads: false,
      edit: (r) =>
        r.d.org_units.push({ id: DESIGN, parent_id: UNIT, name: "디자인파트", position: 1, leader_id: null }),
    }),
  );
  await menuOf(page, "channels", "부서 그룹 만들기…");
  const dialog = page.getByRole("dialog", { name: "부서 그룹 만들기" });
  const unit = dialog.getByRole("combobox", { name: /^부서/ });
  const name = dialog.getByLabel("이름");
  // a manager may choose every unit and starts with his own
  await expect(unit).toHaveValue(UNIT);
  await expect(name).toHaveValue("플랫폼팀 채팅");
  await expect(dialog.getByText(/^플랫폼팀과 하위 부서 사람만 볼 수 있습니다 \(현재 2명\)/)).toBeVisible();
  await unit.selectOption(DESIGN);
  await expect(name).toHaveValue("디자인파트 채팅");
  await expect(dialog.getByText(/^디자인파트 사람만 볼 수 있습니다 \(현재 0명\)/)).toBeVisible();
  await name.fill("디자인 잡담");
  await unit.selectOption(UNIT);
  await expect(name).toHaveValue("디자인 잡담");
});

test("someone who may make only private voice channels gets the private choice fixed, with people as members", async ({
  open,
}) => {
  const page = await open(
    start(
      { manager: false, leads: false, edit: (r) => (r.d.me.permissions += 2 ** 31) }, // CREATE_PRIVATE_VOICE
      { kind: "voice", name: "1:1 면담", is_private: true },
    ),
  );
  await menuOf(page, "voice", "음성 채널 만들기…");
  const dialog = page.getByRole("dialog", { name: "음성 채널 만들기" });
  const privateBox = dialog.getByRole("checkbox", {
    name: "비공개 채널 — 초대한 사람만 볼 수 있습니다 (비공개 채널만 만들 수 있습니다)",
    exact: true,
  });
  await expect(privateBox).toBeChecked();
  await expect(privateBox).toBeDisabled();
  await dialog.getByLabel("이름").fill("1:1 면담");
  await dialog.getByRole("group", { name: "사람 추가" }).getByRole("checkbox", { name: "박준호" }).check();
  await dialog.getByRole("button", { name: "만들기" }).click();
  await expect(dialog).toHaveCount(0);
  expect(await requests(page, "create_channel")).toEqual([
    {
      req: {
        name: "1:1 면담",
        kind: "voice",
        is_private: true,
        member_ids: [PARK],
        auto_join: false,
        ...ADMISSION_OFF,
      },
    },
  ]);
});
