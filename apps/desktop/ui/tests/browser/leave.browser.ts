// Leave in the browser: the member's own figures, grants one by one and in bulk, and the
// print form's date check.
import type { Page } from "@playwright/test";
import { cases, expect, requests, test } from "./fixtures";
import { BIT, JUNHO, ME, ok, perms, readyWith, withRoutes, type Route } from "./work-server";
import { settings } from "./approval-data";

const LATE = "0190a1b2-0000-4000-8000-000000000003";

const balance = (over: Record<string, unknown>) => ({
  name: "김민지",
  hire_date: "2024-03-01",
  start: "2026-03-01",
  end: "2027-02-28",
  months: 24,
  allowance: 30,
  used: 6,
  reserved: 2,
  sick: 1,
  other: 0,
  suggested: 32,
  ...over,
});

const REPORT = {
  year: 2026,
  today: "2026-03-10",
  balances: [
    balance({ employee: ME }),
    balance({
      employee: JUNHO,
      name: "박준호",
      allowance: 0,
      used: 0,
      reserved: 0,
      suggested: 30,
      hire_date: "2025-01-02",
    }),
    balance({ employee: LATE, name: "최늦음", hire_date: "2027-01-05", allowance: 0, used: 0, reserved: 0 }),
    balance({ employee: "0190a1b2-0000-4000-8000-000000000004", name: "입사일없음", hire_date: null }),
  ],
  changes: [{ previous: 0, allowance: 30, reason: "정기 부여", actor: "관리자", created_at: "2026-03-01" }],
};

const routes = (): Route[] => [
  { at: "GET /approvals/status", answers: [ok({ enabled: true, pending: 0 })] },
  { at: "GET /approvals/settings", answers: [ok(settings())] },
  { at: "GET /approvals/documents", answers: [ok({ items: [], more: false })] },
  { at: "GET /approvals/leave", answers: [ok(REPORT)] },
  { at: "PUT /approvals/leave", answers: [ok(null)] },
];

async function openLeave(page: Page, bits: number[], extra: Route[] = []) {
  // the area opens on the current year in Korean time: the page's date is the report's
  await page.clock.setFixedTime(new Date("2026-03-10T12:00:00+09:00"));
  await withRoutes(page, [...extra, ...routes()]);
  return {
    answers: { restore_session: cases("restore_session", "stored session") },
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", readyWith(perms(...bits))],
    ] as [string, unknown][],
  };
}

async function leaveArea(page: Page) {
  await page.getByRole("button", { name: "전자결재" }).click();
  await page.getByRole("tab", { name: "연차 관리" }).click();
}

const puts = async (page: Page) =>
  (await requests(page, "api_call"))
    .filter((a) => a.method === "PUT" && a.path === "/approvals/leave")
    .map((a) => a.body);

test("the member sees his own leave in days, without the employees area", async ({ open, page }) => {
  await open(await openLeave(page, [BIT.SEND_MESSAGES]));
  await leaveArea(page);
  await expect(page.getByRole("tab", { name: "직원별 연차" })).toHaveCount(0);
  const figures = page.getByTestId("leave-figure");
  await expect(figures).toHaveText(["사용 가능11일", "부여15일", "사용3일", "결재 중1일", "병가0.5일", "기타휴가0일"]);
  await expect(page.getByText("입사일 2024-03-01 · 사용 기간 2026-03-01 ~ 2027-02-28")).toBeVisible();
});

test("a grant refuses bad amounts and a missing reason, and is sent in half days", async ({ open, page }) => {
  await open(await openLeave(page, [BIT.MANAGE_LEAVE]));
  await leaveArea(page);
  await page.getByRole("tab", { name: "직원별 연차" }).click();
  await page
    .locator(`[data-testid="leave-employee"][data-user-id="${ME}"]`)
    .getByRole("button", { name: "김민지" })
    .click();
  const dialog = page.getByRole("dialog", { name: "연차 부여 · 조정" });
  await expect(dialog.getByText("입사일 2024-03-01 · 근속 2년 0개월 (2026-03-10 기준)")).toBeVisible();
  const amount = dialog.getByLabel("이 기간에 부여할 총 일수 (0.5일 단위)");
  const reason = dialog.getByLabel("부여·조정 사유 (본인에게 공개)");
  const confirm = dialog.getByRole("button", { name: "부여 확정" });
  await reason.fill("조정");
  for (const bad of ["366.5", "0.3"]) {
    await amount.fill(bad);
    await confirm.click();
    await expect(dialog.getByRole("alert")).toBeVisible();
  }
  await amount.fill("3.5");
  await confirm.click();
  await expect(dialog.getByText("사용 및 결재 중인 일수보다 적게 부여할 수 없습니다.")).toBeVisible();
  await amount.fill("15");
  await confirm.click();
  await expect(dialog.getByRole("alert")).toBeVisible();
  await amount.fill("15.5");
  await reason.fill("  ");
  await confirm.click();
  await expect(dialog.getByRole("alert")).toBeVisible();
  expect(await puts(page)).toEqual([]);
  await reason.fill("근속 조정");
  await confirm.click();
  await expect(dialog).toHaveCount(0);
  expect(await puts(page)).toEqual([
    {
      year: 2026,
      reason: "근속 조정",
      items: [{ employee: ME, hire_date: "2024-03-01", previous: 30, allowance: 31 }],
    },
  ]);
});

test("a bulk grant leaves out who has no hire date or joins later, and reviews decreases", async ({ open, page }) => {
  await open(await openLeave(page, [BIT.MANAGE_LEAVE]));
  await leaveArea(page);
  await page.getByRole("tab", { name: "직원별 연차" }).click();
  const row = (id: string) => page.locator(`[data-testid="leave-employee"][data-user-id="${id}"]`);
  await expect(row(LATE).getByRole("checkbox")).toBeDisabled();
  await expect(
    page.getByTestId("leave-employee").filter({ hasText: "입사일없음" }).getByRole("checkbox"),
  ).toBeDisabled();
  await page.getByRole("checkbox", { name: "검색 결과 전체 2명" }).check();
  await page.getByRole("button", { name: "일괄 부여 (2명)" }).click();
  const dialog = page.getByRole("dialog", { name: "2026년 연차 일괄 부여" });
  // the current allowance is kept; the ungranted member starts at the suggestion
  await expect(dialog.getByLabel("김민지 변경 후")).toHaveValue("15");
  await expect(dialog.getByLabel("박준호 변경 후")).toHaveValue("15");
  await expect(dialog.getByText("선택 2명 · 변경 1명 · 동일 일수 제외 1명")).toBeVisible();
  await dialog.getByLabel("김민지 변경 후").fill("3");
  await expect(
    dialog.getByText("표시된 일수를 확인하세요. 사용 및 결재 중인 일수 이상으로 0.5일 단위로 입력하세요."),
  ).toBeVisible();
  await dialog.getByLabel("김민지 변경 후").fill("12");
  await dialog.getByRole("button", { name: "변경 내역 확인" }).click();
  await expect(dialog.getByText("1명의 부여 일수가 줄어듭니다.")).toBeVisible();
  await expect(dialog.getByText("부여 사유　2026년 연차 정기 부여")).toBeVisible();
  await dialog.getByRole("button", { name: "2명 부여 확정" }).click();
  await expect(dialog.getByText("2명의 연차를 확정했습니다.")).toBeVisible();
  expect(await puts(page)).toEqual([
    {
      year: 2026,
      reason: "2026년 연차 정기 부여",
      items: [
        { employee: ME, hire_date: "2024-03-01", previous: 30, allowance: 24 },
        { employee: JUNHO, hire_date: "2025-01-02", previous: 0, allowance: 30 },
      ],
    },
  ]);
});

test("the print form refuses to print while the end date lies before the start", async ({ open, page }) => {
  await open(await openLeave(page, [BIT.SEND_MESSAGES]));
  await leaveArea(page);
  await page.getByRole("button", { name: "휴가 신청" }).click();
  const draft = page.getByRole("dialog", { name: "새 결재 문서" });
  await draft.getByLabel("휴가 종류").selectOption({ label: "산전산후휴가" });
  await draft.getByLabel("시작일").fill("2026-05-01");
  await draft.getByLabel("종료일").fill("2026-07-29");
  await draft.getByRole("button", { name: "출산전후휴가 급여등 신청서 작성 · 개인 인쇄용" }).click();
  const form = page.getByRole("dialog", { name: "출산전후휴가 급여등 신청서" });
  await expect(form.getByLabel("성명", { exact: true })).toHaveValue("김민지");
  await expect(form.getByLabel("신청 시작일")).toHaveValue("2026-05-01");
  const print = form.getByRole("button", { name: "인쇄 / PDF 저장" });
  await expect(print).toBeEnabled();
  await form.getByLabel("신청 종료일").fill("2026-04-30");
  await expect(form.getByText("신청 종료일은 시작일보다 빠를 수 없습니다.")).toBeVisible();
  await expect(print).toBeDisabled();
});

test("a deficit blocks a leave request and a half day is sent with start = end", async ({ open, page }) => {
  const extra: Route[] = [
    {
      at: "POST /approvals/leave/preview",
      answers: [
        ok({ units: 6, periods: [{ year: 2026, units: 6, available: 4 }], exclusions: { weekends: 2, holidays: {} } }),
        ok({
          units: 1,
          periods: [{ year: 2026, units: 1, available: 4 }],
          exclusions: { weekends: 0, holidays: { "2026-05-05": "어린이날" } },
        }),
      ],
    },
    { at: "POST /approvals/documents", answers: [ok({ id: ME })] },
    { at: "GET /approvals/settings", answers: [ok(settings({ lines: [settings().lines[0]] }))] },
  ];
  await open(await openLeave(page, [BIT.SEND_MESSAGES], extra));
  await leaveArea(page);
  await page.getByRole("button", { name: "휴가 신청" }).click();
  const draft = page.getByRole("dialog", { name: "새 결재 문서" });
  const submit = draft.getByRole("button", { name: "상신", exact: true });
  await draft.getByLabel("저장한 결재선").selectOption({ label: "★ 팀장 결재" });
  await draft.getByLabel("제목 *").fill("휴가");
  await draft.getByLabel("신청 사유 및 인계 사항 *").fill("개인 사유");
  await draft.getByLabel("시작일").fill("2026-05-04");
  await draft.getByLabel("종료일").fill("2026-05-08");
  await expect(draft.getByText("2026년 시작 · 차감 3일 / 사용 가능 2일 · 잔액 부족")).toBeVisible();
  await expect(submit).toBeDisabled();
  await draft.getByLabel("휴가 종류").selectOption({ label: "오전 반차" });
  await draft.getByLabel("휴가일").fill("2026-05-06");
  await expect(draft.getByText("신청 0.5일 · 연차 차감 예정")).toBeVisible();
  await expect(draft.getByText("차감 제외 · 주말 0일 · 평일 공휴일 1일 2026-05-05　어린이날")).toBeVisible();
  await submit.click();
  await expect(draft).toHaveCount(0);
  const sent = (await requests(page, "api_call")).filter(
    (a) => a.method === "POST" && a.path === "/approvals/documents",
  );
  expect(sent.map((a) => (a.body as { leave: unknown }).leave)).toEqual([
    { kind: "am", start: "2026-05-06", end: "2026-05-06" },
  ]);
  const previews = (await requests(page, "api_call")).filter((a) => a.path === "/approvals/leave/preview");
  // the preview waits for the dates to settle: one read per settled choice
  expect(previews.map((a) => a.body)).toEqual([
    { kind: "annual", start: "2026-05-04", end: "2026-05-08" },
    { kind: "am", start: "2026-05-06", end: "2026-05-06" },
  ]);
});
