// Workspace administration in the browser: tabs by permission, creating a member, role
// locks, pasting into the members sheet and dragging in the organisation chart.
import type { Page } from "@playwright/test";
import { cases, expect, requests, test } from "./fixtures";
import { BIT, JUNHO, ME, UNIT, ok, perms, readyWith, withRoutes, type Route } from "./work-server";

// the server's employment records, plus one without an id that the list skips
const EMPLOYMENT: Route = {
  at: "GET /admin/employment",
  answers: [ok([...(cases("api_call", "employment list")[0]!.answer as object[]), { hire_date: "2020-01-01" }])],
};

function signedIn(permissions: number, extra: Record<string, unknown> = {}, defaults: Record<string, unknown> = {}) {
  return {
    answers: { restore_session: cases("restore_session", "stored session") },
    defaults,
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", readyWith(permissions, extra)],
    ] as [string, unknown][],
  };
}

async function openAdmin(page: Page) {
  await page.getByTestId("user-panel").click();
  await page.getByRole("menuitem", { name: "워크스페이스 관리" }).click();
  return page.getByRole("dialog", { name: "워크스페이스 관리" });
}

const TAB_CASES: [string, number[], string[]][] = [
  [
    "an administrator",
    [BIT.ADMINISTRATOR],
    ["사원관리", "역할", "사용자 그룹", "조직도", "앱", "저장소 승인", "채팅 신고", "서버 설정"],
  ],
  ["an account manager", [BIT.MANAGE_USERS], ["사원관리"]],
  ["a role manager", [BIT.MANAGE_ROLES], ["사원관리", "역할"]],
  ["an app maker and server manager", [BIT.CREATE_APPS, BIT.MANAGE_SERVER], ["앱", "서버 설정"]],
];

for (const [who, bits, tabs] of TAB_CASES) {
  test(`the administration tabs of ${who}`, async ({ open, page }) => {
    await withRoutes(page, [
      EMPLOYMENT,
      { at: "GET /admin/settings/p2p-relay", answers: [ok({ mode: "auto" })] },
      { at: "GET /apps", answers: [ok([])] },
    ]);
    await open(signedIn(perms(...bits)));
    const dialog = await openAdmin(page);
    await expect(dialog.getByRole("tab")).toHaveText(tabs);
    await expect(dialog.getByRole("tab", { name: tabs[0] })).toHaveAttribute("aria-selected", "true");
  });
}

test("without an administration permission there is no menu item", async ({ open, page }) => {
  await open(signedIn(perms(BIT.SEND_MESSAGES, BIT.MANAGE_LEAVE)));
  await expect(page.getByTestId("sidebar")).toBeVisible();
  await page.getByTestId("user-panel").click();
  await expect(page.getByRole("menuitem", { name: "프로필 보기" })).toBeVisible();
  await expect(page.getByRole("menuitem", { name: "워크스페이스 관리" })).toHaveCount(0);
});

test("hiring sends create_user with a temporary password and empty optionals as null", async ({ open, page }) => {
  await withRoutes(page, [EMPLOYMENT]);
  await open(
    signedIn(perms(BIT.MANAGE_USERS), {}, { create_user: ok({ user: { display_name: "이서연" }, role_ids: [] }) }),
  );
  const dialog = await openAdmin(page);
  await expect(dialog.getByTestId("member-row")).toHaveCount(2);
  await expect(dialog.getByTestId("member-row").filter({ hasText: "박준호" })).toContainText("입사 미등록");
  await dialog.getByRole("button", { name: "+ 입사 등록" }).click();
  const form = page.getByRole("dialog", { name: "입사 등록" });
  const submit = form.getByRole("button", { name: "입사 등록" });
  await form.getByLabel("이름 *", { exact: true }).fill("이서연");
  await form.getByLabel("아이디 (영문) *").fill("seoyeon.lee");
  await form.getByLabel("이메일 *").fill("seoyeon@example.com");
  await expect(submit).toBeDisabled();
  await form.getByLabel(/^임시 비밀번호/).fill("temp1234");
  await form.getByLabel("직급 (선택)").fill("  대리 ");
  await submit.click();
  await expect(form.getByText("이서연 계정을 만들었습니다. 초기 비밀번호를 전달해 주세요.")).toBeVisible();
  expect(await requests(page, "create_user")).toEqual([
    {
      req: {
        email: "seoyeon@example.com",
        username: "seoyeon.lee",
        display_name: "이서연",
        password: "temp1234",
        temporary_password: true,
        job_grade: "대리",
        phone: null,
        mobile: null,
        hire_date: null,
      },
    },
  ]);
  // the password stays only in the open form and is cleared once it was used
  await expect(form.getByLabel(/^임시 비밀번호/)).toHaveValue("");
});

test("a role editor who is not an administrator cannot tick what he lacks", async ({ open, page }) => {
  await withRoutes(page, [EMPLOYMENT, { at: "GET /approvals/status", answers: [ok({ enabled: true, pending: 0 })] }]);
  await open(signedIn(perms(BIT.MANAGE_ROLES, BIT.SEND_MESSAGES), {}, { create_role: ok({ id: ME }) }));
  const dialog = await openAdmin(page);
  await dialog.getByRole("tab", { name: "역할" }).click();
  await dialog.getByRole("button", { name: "+ 새 역할" }).click();
  for (const locked of ["관리자", "연차 관리", "결재 양식 관리", "서버 설정"])
    await expect(dialog.getByRole("checkbox", { name: locked, exact: true })).toBeDisabled();
  await expect(dialog.getByRole("checkbox", { name: "역할 관리", exact: true })).toBeEnabled();
  await dialog.getByLabel("역할 이름").fill("디자인팀");
  await dialog.getByRole("checkbox", { name: "메시지 보내기", exact: true }).check();
  await dialog.getByRole("button", { name: "저장", exact: true }).click();
  await expect(dialog.getByText("저장했습니다", { exact: true })).toBeVisible();
  expect(await requests(page, "create_role")).toEqual([
    { req: { name: "디자인팀", color: 3900150, permissions: 2048 } },
  ]);
});

test("an administrator ticks any permission; approval permissions show only while approvals are enabled", async ({
  open,
  page,
}) => {
  await withRoutes(page, [EMPLOYMENT, { at: "GET /approvals/status", answers: [ok({ enabled: false })] }]);
  await open(signedIn(perms(BIT.ADMINISTRATOR)));
  const dialog = await openAdmin(page);
  await dialog.getByRole("tab", { name: "역할" }).click();
  await dialog.getByRole("button", { name: "+ 새 역할" }).click();
  await expect(dialog.getByRole("checkbox", { name: "연차 관리", exact: true })).toHaveCount(0);
  await dialog.getByRole("checkbox", { name: "관리자", exact: true }).check();
  await expect(dialog.getByText("관리자 권한이 켜져 있어 아래 설정과 관계없이 모든 권한을 가집니다.")).toBeVisible();
});

test("a block pasted into the members sheet fills it from the focused cell and saves the changes", async ({
  open,
  page,
}) => {
  await withRoutes(page, [EMPLOYMENT, { at: "PUT /admin/employment", answers: [ok(null)] }]);
  // 박준호 is placed in no unit, so his department can be pasted
  const members = (readyWith(0) as { d: { members: { user: { id: string }; profile: object }[] } }).d.members.map(
    (m) => (m.user.id === JUNHO ? { ...m, profile: { ...m.profile, org_unit_id: null, department: "" } } : m),
  );
  await open(signedIn(perms(BIT.MANAGE_USERS), { members }));
  const dialog = await openAdmin(page);
  await dialog.getByRole("button", { name: "일괄 수정" }).click();
  const sheet = page.getByRole("dialog", { name: "일괄 수정 · 2명" });
  const paste = (label: string, text: string) =>
    sheet.getByLabel(label, { exact: true }).evaluate((el, t) => {
      (el as HTMLInputElement).focus();
      const data = new DataTransfer();
      data.setData("text/plain", t);
      el.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    }, text);

  await paste("@junho.park 직급", "a\nb");
  await expect(sheet.getByText("표 범위를 벗어나 붙여넣지 않았습니다. 시작 셀과 행·열 수를 확인하세요.")).toBeVisible();
  await paste("@minji.kim 이름", "김민지\t개발\n");
  await expect(sheet.getByText("@minji.kim 부서는 조직도에서만 변경할 수 있어 붙여넣지 않았습니다.")).toBeVisible();
  await expect(sheet.getByLabel("@minji.kim 부서")).toHaveCount(0);

  await paste("@minji.kim 직급", "책임\t2024.3.2\n\t20240301\r\n");
  await expect(sheet.getByLabel("@minji.kim 직급")).toHaveValue("책임");
  await expect(sheet.getByLabel("@junho.park 입사일")).toHaveValue("20240301");
  await sheet.getByRole("button", { name: "2명 일괄 저장" }).click();
  await expect(sheet.getByText("2명의 사원 정보를 저장했습니다.")).toBeVisible();
  const puts = (await requests(page, "api_call")).filter((a) => a.method === "PUT");
  expect(puts).toEqual([
    {
      method: "PUT",
      path: "/admin/employment",
      query: null,
      body: [
        {
          id: ME,
          job_grade: { previous: "선임", value: "책임" },
          hire_date: { previous: "2021-03-02", value: "2024-03-02" },
        },
        { id: JUNHO, hire_date: { previous: "", value: "2024-03-01" } },
      ],
    },
  ]);
});

const SALES = "0190a1b2-7000-4000-8000-000000000002";
const TWO_UNITS = {
  org_units: [
    { id: UNIT, parent_id: null, name: "플랫폼팀", position: 0, leader_id: null },
    { id: SALES, parent_id: null, name: "영업팀", position: 1, leader_id: null },
  ],
};

test("dragging a unit onto the middle of another puts it inside", async ({ open, page }) => {
  await withRoutes(page, [{ at: `PATCH /org/units/${SALES}`, answers: [ok(null)] }]);
  await open(signedIn(perms(BIT.MANAGE_ORG), TWO_UNITS));
  const dialog = await openAdmin(page);
  const rows = dialog.getByTestId("org-unit");
  await expect(rows).toHaveText(["플랫폼팀 (2)", "영업팀 (0)"]);
  const from = (await rows.nth(1).boundingBox())!;
  await page.mouse.move(from.x + 20, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(from.x + 24, from.y + from.height / 2 - 8, { steps: 3 });
  await expect(dialog.getByText("여기에 놓으면 최상위 조직으로")).toBeVisible();
  const target = (await rows.nth(0).boundingBox())!;
  await page.mouse.move(target.x + 40, target.y + target.height / 2, { steps: 4 });
  await expect(rows.nth(0)).toHaveClass(/qw-drop-inside/);
  await page.mouse.up();
  await expect
    .poll(async () => (await requests(page, "api_call")).filter((a) => a.method === "PATCH"))
    .toEqual([{ method: "PATCH", path: `/org/units/${SALES}`, query: null, body: { parent_id: UNIT, position: 0 } }]);
});

test("a unit takes members of other units from the person picker, the user included", async ({ open, page }) => {
  await withRoutes(page, [{ at: "PUT /org/members", answers: [ok(null)] }]);
  await open(signedIn(perms(BIT.MANAGE_ORG), TWO_UNITS));
  const dialog = await openAdmin(page);
  await dialog.getByTestId("org-unit").filter({ hasText: "영업팀" }).click();
  const picker = dialog.getByRole("group", { name: "구성원 추가" });
  await expect(picker.getByRole("checkbox")).toHaveCount(2);
  await expect(picker).toContainText("박준호 · 플랫폼팀");
  await dialog.getByLabel("이름으로 찾기").fill("준호");
  await expect(picker.getByRole("checkbox")).toHaveCount(1);
  await picker.getByRole("checkbox", { name: "박준호" }).check();
  await dialog.getByLabel("이름으로 찾기").fill("");
  await picker.getByRole("checkbox", { name: "김민지" }).check();
  await dialog.getByRole("button", { name: "2명 추가" }).click();
  await expect
    .poll(async () => (await requests(page, "api_call")).filter((a) => a.method === "PUT"))
    .toEqual([
      {
        method: "PUT",
        path: "/org/members",
        query: null,
        body: [
          { user_id: JUNHO, org_unit_id: SALES },
          { user_id: ME, org_unit_id: SALES },
        ],
      },
    ]);
});

test("the tree's export starts with the chosen unit, or with the members without one", async ({ open, page }) => {
  await open(signedIn(perms(BIT.MANAGE_ORG), TWO_UNITS));
  const dialog = await openAdmin(page);
  const cases: [string | null, string, string][] = [
    [null, "all", "구성원 2명"],
    ["플랫폼팀", `unit:${UNIT}`, "구성원 2명"],
    ["영업팀", `unit:${SALES}`, "내보낼 구성원이 없습니다."],
    ["소속 미지정", "none", "내보낼 구성원이 없습니다."],
  ];
  for (const [unit, scope, summary] of cases) {
    if (unit) await dialog.locator("[data-drop]").filter({ hasText: unit }).click();
    await dialog.getByRole("button", { name: "조직도 연락처 내보내기" }).click();
    const exporter = page.getByRole("dialog", { name: "조직도 연락처 내보내기" });
    await expect(exporter.getByLabel("내보낼 범위")).toHaveValue(scope);
    await expect(exporter.getByText(summary)).toBeVisible();
    await exporter.getByRole("button", { name: "취소" }).click();
    await expect(exporter).toHaveCount(0);
  }
});

test("an app review grants only what was requested and the reviewer holds", async ({ open, page }) => {
  const APP = "0190a1b2-d000-4000-8000-000000000001";
  const app = {
    id: APP,
    name: "배포 봇",
    username: "deploy.bot",
    install_state: "pending",
    requester_name: "박준호",
    // SEND_MESSAGES and MANAGE_CHANNELS
    requested_permissions: 2 ** 11 + 2 ** 1,
  };
  await withRoutes(page, [
    { at: "GET /apps", answers: [ok([app, { name: "id 없는 앱" }])] },
    { at: `POST /apps/${APP}/review`, answers: [ok(null)] },
  ]);
  await open(signedIn(perms(BIT.MANAGE_APPS, BIT.SEND_MESSAGES, BIT.VIEW_CHANNEL)));
  const dialog = await openAdmin(page);
  await expect(dialog.getByRole("tab", { name: "앱" })).toHaveAttribute("aria-selected", "true");
  await expect(dialog.getByText("검토 대기 1건")).toBeVisible();
  await expect(dialog.getByRole("checkbox", { name: "메시지 보내기" })).toBeChecked();
  await expect(dialog.getByRole("checkbox", { name: "채널 관리" })).toBeDisabled();
  await expect(dialog.getByRole("checkbox", { name: "채널 관리" })).not.toBeChecked();
  await dialog.getByRole("button", { name: "승인", exact: true }).click();
  await expect
    .poll(async () =>
      (await requests(page, "api_call")).filter((a) => a.path === `/apps/${APP}/review`).map((a) => a.body),
    )
    .toEqual([{ approve: true, permissions: 2048, note: null }]);
});

test("a rehire is dated after the resignation and confirmed in a second step", async ({ open, page }) => {
  const resigned = { id: JUNHO, hire_date: "2010-01-02", resignation_date: "2020-06-30", is_disabled: true };
  await withRoutes(page, [
    { at: "GET /admin/employment", answers: [ok([resigned])] },
    { at: `PUT /admin/employment/${JUNHO}`, answers: [ok(null)] },
  ]);
  await open(signedIn(perms(BIT.MANAGE_USERS)));
  const dialog = await openAdmin(page);
  await dialog.getByTestId("member-row").filter({ hasText: "박준호" }).getByRole("button", { name: "박준호" }).click();
  const manage = page.getByRole("dialog", { name: "사원관리 · 박준호 (@junho.park)" });
  await expect(manage.getByText("재직 상태: 퇴사")).toBeVisible();
  await manage.getByLabel("재직 상태", { exact: true }).selectOption({ label: "재입사" });
  const action = manage.getByRole("button", { name: "재입사 처리", exact: true });
  await manage.getByLabel("재입사일").fill("2020-06-30");
  await expect(manage.getByText("재입사일은 이전 퇴사일 다음 날부터 오늘까지 입력하세요.")).toBeVisible();
  await expect(action).toBeDisabled();
  await manage.getByLabel("재입사일").fill("2020-07-01");
  await action.click();
  await expect(manage.getByText("박준호 님의 상태를 변경할까요? (재입사 처리)")).toBeVisible();
  await expect(
    manage.getByText("이전 재직 기간은 이력에 남습니다. 기존 계정과 역할로 다시 로그인할 수 있습니다."),
  ).toBeVisible();
  await manage.getByRole("button", { name: "재입사 처리 확정" }).click();
  await expect
    .poll(async () => (await requests(page, "api_call")).filter((a) => a.method === "PUT").map((a) => a.body))
    .toEqual([{ previous: resigned, next: { id: JUNHO, hire_date: "2020-07-01", is_disabled: false }, rehire: true }]);
});

test("a group manager edits a group's name and members, creates one and deletes one", async ({ open, page }) => {
  const GROUP = "0190a1b2-6000-4000-8000-000000000001";
  const NEW = "0190a1b2-6000-4000-8000-000000000002";
  await withRoutes(page, [
    {
      at: `PATCH /groups/${GROUP}`,
      answers: [ok({ id: GROUP, handle: "platform", name: "플랫폼개발팀", description: null, member_ids: [ME] })],
    },
    {
      at: "POST /groups",
      answers: [ok({ id: NEW, handle: "design", name: "디자인", description: "시안 검토", member_ids: [ME] })],
    },
    { at: `DELETE /groups/${GROUP}`, answers: [ok(null)] },
  ]);
  await open(signedIn(perms(BIT.MANAGE_GROUPS)));
  const dialog = await openAdmin(page);
  await expect(dialog.getByRole("tab", { name: "사용자 그룹" })).toHaveAttribute("aria-selected", "true");
  const entry = (name: string) => dialog.locator(".qw-list").getByRole("button").filter({ hasText: name });
  await expect(entry("플랫폼팀")).toContainText("@platform 2명");

  await entry("플랫폼팀").click();
  const editor = dialog.getByRole("group", { name: "플랫폼팀" });
  await editor.getByLabel("그룹 이름 *").fill("플랫폼개발팀 ");
  await editor.getByRole("checkbox", { name: "박준호" }).uncheck();
  await expect(editor.getByText("구성원 · 1명")).toBeVisible();
  await editor.getByRole("button", { name: "저장" }).click();
  await expect(dialog.getByText("저장했습니다", { exact: true })).toBeVisible();
  await expect(entry("플랫폼개발팀")).toContainText("@platform 1명");

  await dialog.getByRole("button", { name: "+ 새 그룹" }).click();
  const fresh = dialog.getByRole("group", { name: "+ 새 그룹" });
  const save = fresh.getByRole("button", { name: "저장" });
  await fresh.getByLabel("그룹 이름 *").fill("디자인");
  await expect(save).toBeDisabled();
  await fresh.getByLabel("멘션 이름 *").fill(" design ");
  await fresh.getByLabel("설명 (선택)").fill("시안 검토");
  await fresh.getByRole("checkbox", { name: "김민지" }).check();
  await save.click();
  await expect(entry("디자인")).toContainText("@design 1명");

  await entry("플랫폼개발팀").click();
  const again = dialog.getByRole("group", { name: "플랫폼개발팀" });
  await again.getByRole("button", { name: "그룹 삭제" }).click();
  await again.getByRole("button", { name: "그룹 삭제 · 삭제할까요?" }).click();
  await expect(dialog.getByText("그룹을 삭제했습니다")).toBeVisible();
  await expect(entry("플랫폼개발팀")).toHaveCount(0);

  const calls = (await requests(page, "api_call")).filter((a) => String(a.path).startsWith("/groups"));
  expect(calls.map((a) => [a.method, a.path, a.body])).toEqual([
    ["PATCH", `/groups/${GROUP}`, { handle: "platform", name: "플랫폼개발팀", description: null, member_ids: [ME] }],
    ["POST", "/groups", { handle: "design", name: "디자인", description: "시안 검토", member_ids: [ME] }],
    ["DELETE", `/groups/${GROUP}`, null],
  ]);
});

test("the server tab shows the relay's active count beside its transfers and bytes since the server started", async ({
  open,
  page,
}) => {
  const relay = (active: number, transfers: number, bytes: number) =>
    ok({ mode: "auto", max_file_mb: 0, max_concurrent: 10, max_rate_mbps: 0, usage: { active, transfers, bytes } });
  await withRoutes(page, [{ at: "GET /admin/settings/p2p-relay", answers: [relay(2, 15, 3.5 * 1_048_576)] }]);
  await open(signedIn(perms(BIT.MANAGE_SERVER)));
  const dialog = await openAdmin(page);
  await dialog.getByRole("tab", { name: "서버 설정" }).click();
  await expect(dialog.getByText("지금 서버 경유 중 2건")).toBeVisible();
  await expect(dialog.getByTestId("relay-totals")).toHaveText("서버 시작 후 15건 · 3.5 MB");
});

const scm = (id: string, status: string, more: Record<string, unknown> = {}) => ({
  id: `0190a1b2-e000-4000-8000-00000000000${id}`,
  origin: `https://git${id}.example.com:443`,
  status,
  provider: "gitlab",
  channel_name: "개발",
  requester_name: "박준호",
  requested_at: "2026-06-01",
  ...more,
});

test("repository approvals filter by state, approve with a private address and revoke with a reason", async ({
  open,
  page,
}) => {
  const list = [
    scm("1", "pending"),
    scm("2", "approved", { reviewer_name: "김민지", reviewed_at: "2026-06-02" }),
    scm("3", "rejected", { channel_name: null, requester_name: null, reviewed_at: "2026-06-03", reason: "외부망" }),
  ];
  await withRoutes(page, [
    { at: "GET /admin/scm-requests", answers: [ok(list)] },
    { at: "PATCH /admin/scm-requests/*", answers: [ok(null)] },
  ]);
  await open(signedIn(perms(BIT.ADMINISTRATOR)));
  const dialog = await openAdmin(page);
  await dialog.getByRole("tab", { name: "저장소 승인" }).click();
  const rows = dialog.locator(".qw-list li");
  await expect(dialog.getByRole("button", { name: "승인 대기 (1)" })).toHaveAttribute("aria-pressed", "true");
  await expect(rows).toHaveCount(1);
  await expect(rows).toContainText("https://git1.example.com:443승인 대기GitLab#개발박준호2026-06-01 요청");
  await rows.getByRole("button", { name: "승인" }).click();
  await expect(
    dialog.getByText("이 주소와 포트를 모든 채널에서 사용할 수 있게 됩니다.", { exact: false }),
  ).toBeVisible();
  await dialog.getByLabel("고정 사설 IP (사설망 전용)").fill(" 10.0.0.5 ");
  await dialog.getByRole("button", { name: "승인 확정" }).click();

  await dialog.getByRole("button", { name: "승인한 서버" }).click();
  await rows.getByRole("button", { name: "승인 철회" }).click();
  await dialog.getByLabel("승인 철회 사유 (선택, 요청자에게 표시)").fill("더 쓰지 않음");
  await dialog.getByRole("button", { name: "승인 철회 확정" }).click();

  await dialog.getByRole("button", { name: "반려·철회 내역" }).click();
  await expect(rows).toContainText("삭제된 채널삭제된 사용자");
  await expect(rows).toContainText("삭제된 사용자 · 2026-06-03 처리 외부망");
  const patches = (await requests(page, "api_call")).filter((a) => a.method === "PATCH").map((a) => [a.path, a.body]);
  expect(patches).toEqual([
    [`/admin/scm-requests/${list[0]!.id}`, { action: "approve", private_ip: "10.0.0.5" }],
    [`/admin/scm-requests/${list[1]!.id}`, { action: "revoke", reason: "더 쓰지 않음" }],
  ]);
});

test("chat reports are decided, and a full page leads to the next", async ({ open, page }) => {
  const report = (i: number) => ({
    id: `0190a1b2-f000-4000-8000-${String(i).padStart(12, "0")}`,
    reason: i === 1 ? "spam" : "other",
    details: `신고 ${i}`,
  });
  const page30 = Array.from({ length: 30 }, (_, i) => report(i + 1));
  await withRoutes(page, [
    { at: "GET /admin/message-reports", answers: [ok({ items: page30 })] },
    { at: "PATCH /admin/message-reports/*", answers: [ok(null)] },
  ]);
  await open(signedIn(perms(BIT.ADMINISTRATOR)));
  const dialog = await openAdmin(page);
  await dialog.getByRole("tab", { name: "채팅 신고" }).click();
  const first = dialog.locator(".qw-list li").first();
  await expect(first).toContainText("스팸·사기신고 1");
  await first.getByRole("button", { name: "처리 완료" }).click();
  await expect(dialog.getByText("신고를 ‘처리 완료’로 기록했습니다.")).toBeVisible();
  await dialog.getByRole("button", { name: "다음" }).click();
  // the closed reports: no decisions offered
  await dialog.locator(".qw-row").getByRole("button", { name: "처리 완료" }).click();
  const reportCalls = async () =>
    (await requests(page, "api_call")).filter((a) => String(a.path).startsWith("/admin/message-reports"));
  // the closed page was asked for and has been drawn
  await expect.poll(async () => (await reportCalls()).length).toBe(5);
  await expect(dialog.locator(".qw-list li").first()).toContainText("신고 1");
  await expect(dialog.locator(".qw-list li").first().getByRole("button")).toHaveCount(0);
  const calls = await reportCalls();
  expect(calls.map((a) => [a.method, a.path, a.query ?? a.body])).toEqual([
    ["GET", "/admin/message-reports", { closed: false }],
    ["PATCH", `/admin/message-reports/${page30[0]!.id}`, { decision: "resolved" }],
    ["GET", "/admin/message-reports", { closed: false }],
    ["GET", "/admin/message-reports", { closed: false, before: page30[29]!.id }],
    ["GET", "/admin/message-reports", { closed: true }],
  ]);
});
