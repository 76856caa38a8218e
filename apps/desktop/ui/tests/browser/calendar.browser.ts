// The calendar in the browser against the fake native side: the event form's repeat fields,
// event details with answers, sharing and the recurring-change scope, and dragging in the grids.
import type { Page } from "@playwright/test";
import { asManager, emit, expect, requests, test } from "./fixtures";

const ME = "0190a1b2-0000-4000-8000-000000000001";
const PARK = "0190a1b2-0000-4000-8000-000000000002";
const GENERAL = "0190a1b2-1000-4000-8000-0000000000c1";
const CAL = "0190a1b2-a000-4000-8000-000000000001";
const EV = "0190a1b2-b000-4000-8000-000000000001";
const EV2 = "0190a1b2-b000-4000-8000-000000000002";
const TEAM = { id: CAL, name: "팀 일정", color: "#2563eb", owner_id: ME, role: "owner" };

const base = asManager();
const ok = (answer: unknown) => [{ answer }];
const apiCalls = async (page: Page, method: string, p: string) =>
  (await requests(page, "api_call")).filter((a) => a.method === method && a.path === p);
/** The ISO instant of a wall time in the machine's zone, which the page shares. */
const local = (y: number, m: number, d: number, h: number, min = 0) => new Date(y, m - 1, d, h, min).toISOString();

// weekly on Monday and Friday at 14:00, four times from Monday 8 June 2026
const weekly = {
  id: EV,
  calendar_id: CAL,
  title: "주간 회의",
  all_day: false,
  starts_at: local(2026, 6, 8, 14),
  ends_at: local(2026, 6, 8, 15),
  tz_offset: 540,
  recurrence: { freq: "weekly", interval: 1, by_weekday: [1, 5], count: 4 },
  reminders: [10, 60],
  attendees: [
    { user_id: ME, response: "yes" },
    { user_id: PARK, response: "pending" },
  ],
  organizer_id: ME,
};

async function openCalendar(page: Page) {
  await page.clock.setFixedTime(new Date("2026-06-03T10:00:00+09:00"));
  await page.getByTestId("nav-entry").filter({ hasText: "일정" }).click();
  await expect(page.locator(".qm-view-head").getByText("2026년 6월", { exact: true })).toBeVisible();
}

test("a weekly event is sent with its rule, and editing one occurrence asks the scope", async ({ open }) => {
  const page = await open({
    ...base,
    routes: {
      "GET /calendars": ok([TEAM]),
      "GET /events": [{ answer: [] }, { answer: [weekly] }],
      "POST /events": ok(weekly),
      [`PATCH /events/${EV}`]: ok(weekly),
    },
  });
  await openCalendar(page);
  await page.getByRole("button", { name: "새 일정" }).click();
  const form = page.getByRole("dialog", { name: "새 일정" });
  await form.getByLabel("제목").fill("주간 회의");
  await form.getByLabel("시작", { exact: true }).fill("2026-06-08");
  await form.getByLabel("시작 시간").fill("14:00");
  await expect(form.getByLabel("종료 시간")).toHaveValue("15:00");
  const repeat = form.getByRole("group", { name: "반복" });
  await expect(repeat.getByLabel("반복")).toContainText("매월 (8일)");
  await repeat.getByLabel("반복").selectOption("weekly");
  const days = repeat.getByRole("group", { name: "반복 요일" });
  // the start's weekday is chosen; without any the form refuses
  await expect(days.getByLabel("월")).toBeChecked();
  await days.getByLabel("월").uncheck();
  await form.getByRole("button", { name: "저장" }).click();
  await expect(form.getByRole("alert")).toHaveText("반복할 요일을 하나 이상 골라 주세요");
  await days.getByLabel("금").check();
  await days.getByLabel("월").check();
  await repeat.getByLabel("종료").selectOption("count");
  await expect(repeat.getByRole("spinbutton", { name: "횟수" })).toHaveValue("10");
  await repeat.getByRole("spinbutton", { name: "횟수" }).fill("4");
  const reminders = form.getByRole("group", { name: "미리 알림" });
  await expect(reminders).toContainText("10분 전");
  await reminders.getByLabel("알림 추가").selectOption({ label: "1시간 전" });
  await form.getByRole("checkbox", { name: "박준호" }).check();
  await form.getByRole("button", { name: "저장" }).click();
  await expect(form).toHaveCount(0);

  const [sent] = await apiCalls(page, "POST", "/events");
  expect(sent!.body).toEqual({
    calendar_id: CAL,
    title: "주간 회의",
    all_day: false,
    starts_at: local(2026, 6, 8, 14),
    ends_at: local(2026, 6, 8, 15),
    tz_offset: 540,
    recurrence: { freq: "weekly", interval: 1, by_weekday: [1, 5], count: 4 },
    reminders: [10, 60],
    attendee_ids: [PARK],
  });
  // 8, 12, 15 and 19 June
  const shown = page.getByTestId("calendar-event");
  await expect(shown).toHaveCount(4);

  await shown.nth(1).click();
  const details = page.getByRole("dialog", { name: "일정" });
  await expect(details).toContainText("매주 월, 금 · 4회");
  await expect(details).toContainText("10분 전, 1시간 전 DM으로 알림");
  await expect(details).toContainText("참석자 2명 참석 1 · 미정 0 · 불참 0 · 응답 대기 1");
  await expect(details.getByTestId("attendee")).toHaveText(["김민지 (나) · 참석", "박준호 · 응답 대기"]);
  const scope = page.getByRole("dialog", { name: "반복 일정입니다. 어떤 일정을 수정할까요?" });
  const edit = page.getByRole("dialog", { name: "일정 수정" });
  // the whole series opens at its own start
  await details.getByRole("button", { name: "수정" }).click();
  await scope.getByRole("button", { name: "모든 반복 일정" }).click();
  await expect(edit.getByLabel("시작", { exact: true })).toHaveValue("2026-06-08");
  await edit.getByRole("button", { name: "취소" }).click();

  await shown.nth(1).click();
  await details.getByRole("button", { name: "수정" }).click();
  await scope.getByRole("button", { name: "이 일정만" }).click();
  await expect(edit.getByLabel("시작", { exact: true })).toHaveValue("2026-06-12");
  // one occurrence keeps the rule of the series
  await expect(edit.getByRole("group", { name: "반복" })).toHaveCount(0);
  await edit.getByLabel("제목").fill("주간 회의 (장소 변경)");
  await edit.getByRole("button", { name: "저장" }).click();
  await expect(edit).toHaveCount(0);
  const [patch] = await apiCalls(page, "PATCH", `/events/${EV}`);
  expect(patch!.body).toEqual({
    event: {
      calendar_id: CAL,
      title: "주간 회의 (장소 변경)",
      all_day: false,
      starts_at: local(2026, 6, 12, 14),
      ends_at: local(2026, 6, 12, 15),
      tz_offset: 540,
      recurrence: { freq: "weekly", interval: 1, by_weekday: [1, 5], count: 4 },
      reminders: [10, 60],
      attendee_ids: [PARK],
    },
    scope: "this",
    occurrence_start: local(2026, 6, 12, 14),
  });
});

test("an invitation is answered, shared to a channel, and one occurrence of a recurring event deleted", async ({
  open,
}) => {
  const invitation = {
    id: EV2,
    calendar_id: "0190a1b2-a000-4000-8000-0000000000ff",
    title: "분기 보고",
    all_day: false,
    starts_at: local(2026, 6, 4, 9),
    ends_at: local(2026, 6, 4, 10),
    organizer_id: PARK,
    attendees: [
      { user_id: PARK, response: "yes" },
      { user_id: ME, response: "pending" },
    ],
  };
  const answered = {
    ...invitation,
    attendees: [
      { user_id: PARK, response: "yes" },
      { user_id: ME, response: "no" },
    ],
  };
  const page = await open({
    ...base,
    routes: {
      "GET /calendars": ok([TEAM]),
      "GET /events": [{ answer: [invitation, weekly] }, { answer: [answered] }],
      [`PUT /events/${EV2}/rsvp`]: [{ error: "시간 초과" }, { answer: answered }],
      [`POST /events/${EV2}/share`]: ok({}),
      [`DELETE /events/${EV}`]: ok(null),
    },
  });
  await openCalendar(page);
  await page.getByTestId("calendar-event").filter({ hasText: "분기 보고" }).click();
  const details = page.getByRole("dialog", { name: "일정" });
  await expect(details).toContainText("초대받은 일정 · 주최 박준호");
  // an invitation cannot be edited from a calendar the user does not see
  await expect(details.getByRole("button", { name: "수정" })).toHaveCount(0);
  const rsvp = details.getByRole("group", { name: "참석하시나요?" });
  await rsvp.getByRole("button", { name: "불참" }).click();
  await expect(details.getByRole("alert")).toHaveText("응답하지 못했습니다: 시간 초과");
  await rsvp.getByRole("button", { name: "불참" }).click();
  await expect(details).toContainText("참석 1 · 미정 0 · 불참 1");
  await expect(details.getByText("분기 보고")).toHaveCSS("text-decoration-line", "line-through");
  const answers = await apiCalls(page, "PUT", `/events/${EV2}/rsvp`);
  expect(answers.map((a) => a.body)).toEqual([{ response: "no" }, { response: "no" }]);

  await details.getByRole("button", { name: "채널에 공유" }).click();
  const share = page.getByRole("dialog", { name: "어디에 공유할까요?" });
  // channels before direct messages, and no voice channel
  await expect(share.getByRole("listitem")).toHaveText(["#개발", "#일반", "박준호"]);
  await share.getByLabel("채널·대화 찾기").fill("없는 채널");
  await expect(share).toContainText("공유할 수 있는 채널이 없습니다");
  await share.getByLabel("채널·대화 찾기").fill("일");
  await share.getByRole("button", { name: "#일반" }).click();
  await expect(page.getByRole("status")).toContainText("일반에 일정을 공유했습니다");
  expect((await apiCalls(page, "POST", `/events/${EV2}/share`)).map((a) => a.body)).toEqual([{ channel_id: GENERAL }]);
  await details.getByRole("button", { name: "닫기" }).click();

  await page.getByTestId("calendar-event").filter({ hasText: "주간 회의" }).nth(2).click();
  await details.getByRole("button", { name: "삭제" }).click();
  await page
    .getByRole("dialog", { name: "반복 일정입니다. 어떤 일정을 삭제할까요?" })
    .getByRole("button", { name: "이 일정만" })
    .click();
  await expect(details).toHaveCount(0);
  const [removed] = await apiCalls(page, "DELETE", `/events/${EV}`);
  expect(removed!.query).toEqual({ scope: "this", occurrence_start: local(2026, 6, 15, 14) });
});

/** Presses on an event, moves by (dx, dy) in steps, and releases. */
async function dragBy(page: Page, from: { x: number; y: number }, dx: number, dy: number) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + dx / 2, from.y + dy / 2, { steps: 4 });
  await page.mouse.move(from.x + dx, from.y + dy, { steps: 4 });
}
async function centre(page: Page, testId: string, text: string) {
  // the grid stays unscrolled, with the early hours away from its edges, where it would scroll
  const b = (await page.getByTestId(testId).filter({ hasText: text }).first().boundingBox())!;
  return { x: b.x + b.width / 2, y: b.y + 10 };
}
async function columnX(page: Page, day: string) {
  const b = (await page.locator(`[data-timegrid][data-day="${day}"]`).boundingBox())!;
  return b.x + b.width / 2;
}

test("events dragged in the week grid move by snapped quarters and are put back when the server refuses", async ({
  open,
}) => {
  const single = {
    id: EV2,
    calendar_id: CAL,
    title: "면담",
    all_day: false,
    starts_at: local(2026, 6, 3, 4),
    ends_at: local(2026, 6, 3, 5),
    tz_offset: 540,
    organizer_id: ME,
    updated_at: "2026-06-01T00:00:00Z",
  };
  const series = { ...weekly, starts_at: local(2026, 6, 1, 2), ends_at: local(2026, 6, 1, 3), attendees: [] };
  const page = await open({
    ...base,
    routes: {
      "GET /calendars": ok([TEAM]),
      "GET /events": ok([single, series]),
      [`GET /events/${EV2}`]: [{ answer: single }, { answer: { ...single, updated_at: "2026-06-03T00:30:00Z" } }],
      [`GET /events/${EV}`]: ok(series),
      [`PATCH /events/${EV2}`]: { error: "권한이 없습니다" },
      [`PATCH /events/${EV}`]: ok(series),
    },
  });
  await openCalendar(page);
  await page.getByRole("tab", { name: "주" }).click();
  const chip = page.getByTestId("calendar-event").filter({ hasText: "면담" });
  await expect(chip).toHaveAttribute("data-start", local(2026, 6, 3, 4));

  // less than 6 px is a press: it opens the event
  let at = await centre(page, "calendar-event", "면담");
  await dragBy(page, at, 3, 3);
  await page.mouse.up();
  await page.getByRole("dialog", { name: "일정" }).getByRole("button", { name: "닫기" }).click();

  // a day to the right and 40 px down: Thursday 04:45; the server refuses and the event goes back
  at = await centre(page, "calendar-event", "면담");
  await dragBy(page, at, (await columnX(page, "2026-06-04")) - at.x, 40);
  await expect(page.locator(".qm-drag-label")).toHaveText("6월 4일 04:45");
  await page.mouse.up();
  await expect(page.getByRole("status")).toHaveText("일정을 옮기지 못했습니다: 권한이 없습니다");
  await expect(chip).toHaveAttribute("data-start", local(2026, 6, 3, 4));
  const [refused] = await apiCalls(page, "PATCH", `/events/${EV2}`);
  expect(refused!.body).toEqual({
    event: {
      calendar_id: CAL,
      title: "면담",
      all_day: false,
      starts_at: local(2026, 6, 4, 4, 45),
      ends_at: local(2026, 6, 4, 5, 45),
      tz_offset: 540,
      recurrence: null,
      reminders: [],
      attendee_ids: [],
    },
    scope: "all",
  });

  // changed on the server meanwhile: not moved
  at = await centre(page, "calendar-event", "면담");
  await dragBy(page, at, 0, 60);
  await page.mouse.up();
  await expect(page.getByRole("status")).toHaveText("일정이 변경되었습니다. 다시 확인해 주세요.");
  expect(await apiCalls(page, "PATCH", `/events/${EV2}`)).toHaveLength(1);

  // released outside any day: nothing is sent
  at = await centre(page, "calendar-event", "주간 회의");
  await dragBy(page, at, 0, -250);
  await expect(page.locator(".qm-drag-label")).toHaveText("놓으면 이동 취소");
  await page.mouse.up();
  expect(await apiCalls(page, "GET", `/events/${EV}`)).toHaveLength(0);

  // one occurrence of a recurring event, 25 px up: 01:30 the same Monday, this occurrence only
  at = await centre(page, "calendar-event", "주간 회의");
  await dragBy(page, at, 0, -25);
  await expect(page.locator(".qm-drag-label")).toHaveText("이번 일정만 · 6월 1일 01:30");
  await page.mouse.up();
  await expect(page.getByRole("status")).toHaveText("이번 일정만 이동 · 6월 1일 01:30");
  const [moved] = await apiCalls(page, "PATCH", `/events/${EV}`);
  expect(moved!.body).toMatchObject({
    event: { starts_at: local(2026, 6, 1, 1, 30), ends_at: local(2026, 6, 1, 2, 30), recurrence: series.recurrence },
    scope: "this",
    occurrence_start: local(2026, 6, 1, 2),
  });
});

test("the side panel picks days, hides calendars and creates one shared with a colleague", async ({ open }) => {
  const OTHER = "0190a1b2-a000-4000-8000-000000000002";
  const NEW = "0190a1b2-a000-4000-8000-000000000003";
  const theirs = {
    id: OTHER,
    name: "영업 일정",
    color: "#16a34a",
    owner_id: PARK,
    owner_name: "박준호",
    role: "view",
    description: "영업팀 외근",
  };
  const mine = { ...TEAM, shares: [{ kind: "user", target_id: PARK, role: "edit" }] };
  const page = await open({
    ...base,
    routes: {
      "GET /calendars": ok([mine, theirs]),
      "GET /events": ok([
        { ...weekly, recurrence: null, attendees: [] },
        { ...weekly, id: EV2, calendar_id: OTHER, title: "외근", recurrence: null, attendees: [] },
      ]),
      [`PATCH /calendars/${CAL}`]: [{ error: "연결 끊김", delayMs: 300 }, { answer: null }],
      [`PATCH /calendars/${OTHER}`]: ok(null),
      "POST /calendars": ok({ id: NEW, name: "휴가" }),
      [`PUT /calendars/${NEW}/shares`]: ok(null),
    },
  });
  await openCalendar(page);
  const panel = page.getByRole("complementary", { name: "일정" });
  await expect(panel.getByRole("region", { name: "내 캘린더" })).toContainText("1곳과 공유 중");
  const shared = panel.getByRole("region", { name: "공유받은 캘린더" });
  await expect(shared.getByLabel("보기 전용")).toBeVisible();

  // a day of the picker moves the view there; the shown range is marked
  await page.getByRole("tab", { name: "주" }).click();
  await panel.getByRole("button", { name: "다음 달" }).click();
  await expect(panel.getByText("2026년 7월")).toBeVisible();
  await panel.locator('[data-day-pick="2026-07-08"]').click();
  await expect(page.locator(".qm-view-head")).toContainText("2026년 7월 5일 – 7월 11일");
  await expect(panel.locator("[data-in-range]")).toHaveCount(7);
  await page.keyboard.press("t");
  await page.getByRole("tab", { name: "월" }).click();

  // hiding: at once, and back when the server refuses
  const events = page.getByTestId("calendar-event");
  await expect(events).toHaveCount(2);
  await panel.getByRole("checkbox", { name: "팀 일정" }).uncheck();
  await expect(page.getByRole("status")).toHaveText("바꾸지 못했습니다: 연결 끊김");
  await expect(panel.getByRole("checkbox", { name: "팀 일정" })).toBeChecked();
  await expect(events).toHaveCount(2);
  await panel.getByRole("checkbox", { name: "팀 일정" }).uncheck();
  await expect(events).toHaveText([/외근/]);
  expect((await apiCalls(page, "PATCH", `/calendars/${CAL}`)).map((a) => a.body)).toEqual([
    { hidden: true },
    { hidden: true },
  ]);

  // someone else's calendar shows what it is; only hiding is offered
  await shared.getByRole("button", { name: "영업 일정 정보" }).click();
  const info = page.getByRole("dialog", { name: "캘린더 정보" });
  await expect(info).toContainText("박준호님의 캘린더 · 내 권한: 보기");
  await expect(info).toContainText("이 캘린더의 일정을 볼 수만 있습니다. 공유 설정은 소유자만 바꿀 수 있습니다.");
  await info.getByLabel("내 화면에서 숨기기").check();
  await expect(events).toHaveCount(0);
  await info.getByRole("button", { name: "닫기" }).click();

  await panel.getByRole("button", { name: "캘린더 만들기" }).click();
  const create = page.getByRole("dialog", { name: "캘린더 만들기" });
  await create.getByRole("button", { name: "저장" }).click();
  await expect(create.getByRole("alert")).toHaveText("이름을 입력해 주세요");
  await create.getByLabel("이름").fill(" 휴가 ");
  await create.getByRole("radio", { name: "#db2777" }).check();
  await expect(create).toContainText("아직 아무와도 공유하지 않았습니다. 나만 볼 수 있습니다.");
  await create.getByLabel("사람 추가").selectOption({ label: "박준호" });
  await create.getByRole("button", { name: "사람 추가" }).click();
  await create.getByLabel("박준호 공유").selectOption("edit");
  await create.getByLabel("부서 추가").selectOption({ label: "플랫폼팀" });
  await create.getByRole("button", { name: "이 부서와 공유" }).click();
  await expect(create.getByTestId("calendar-share")).toHaveText([/^박준호/, /^플랫폼팀 부서 전체 \(하위 부서 포함\)/]);
  await expect(create.getByLabel("부서 추가").getByRole("option", { name: "플랫폼팀 · 공유 중" })).toBeDisabled();
  await create.getByRole("button", { name: "저장" }).click();
  await expect(create).toHaveCount(0);
  expect((await apiCalls(page, "POST", "/calendars")).map((a) => a.body)).toEqual([
    { name: "휴가", color: "#db2777", description: "" },
  ]);
  expect((await apiCalls(page, "PUT", `/calendars/${NEW}/shares`)).map((a) => a.body)).toEqual([
    {
      shares: [
        { kind: "user", target_id: PARK, role: "edit" },
        { kind: "unit", target_id: "0190a1b2-7000-4000-8000-000000000001", role: "view" },
      ],
    },
  ]);
});

test("an all-day event dragged in the month by its second day moves by whole days", async ({ open }) => {
  const workshop = {
    id: EV2,
    calendar_id: CAL,
    title: "워크숍",
    all_day: true,
    starts_at: "2026-06-10T00:00:00Z",
    ends_at: "2026-06-12T00:00:00Z",
    organizer_id: ME,
  };
  const page = await open({
    ...base,
    routes: {
      "GET /calendars": ok([TEAM]),
      "GET /events": ok([workshop]),
      [`GET /events/${EV2}`]: ok(workshop),
      [`PATCH /events/${EV2}`]: ok(workshop),
    },
  });
  await openCalendar(page);
  const second = page.locator('[data-day="2026-06-11"]').getByTestId("calendar-event");
  const b = (await second.boundingBox())!;
  const target = (await page.locator('[data-day="2026-06-18"]').boundingBox())!;
  const from = { x: b.x + b.width / 2, y: b.y + b.height / 2 };
  await dragBy(page, from, target.x + target.width / 2 - from.x, target.y + target.height / 2 - from.y);
  await expect(page.locator(".qm-drag-label")).toHaveText("6월 17일");
  await page.mouse.up();
  await expect(page.getByRole("status")).toHaveText("일정 이동 · 6월 17일");
  const [moved] = await apiCalls(page, "PATCH", `/events/${EV2}`);
  expect(moved!.body).toEqual({
    event: {
      calendar_id: CAL,
      title: "워크숍",
      all_day: true,
      starts_at: "2026-06-17T00:00:00Z",
      ends_at: "2026-06-19T00:00:00Z",
      tz_offset: 540,
      recurrence: null,
      reminders: [],
      attendee_ids: [],
    },
    scope: "all",
  });
});

test("the 초대받은 일정 and 할 일 마감 layers show and hide at once, and are remembered", async ({ open }) => {
  const OTHER_CAL = "0190a1b2-a000-4000-8000-0000000000ff";
  const event = (id: string, calendar_id: string, title: string) => ({
    ...weekly,
    id,
    calendar_id,
    title,
    recurrence: null,
    starts_at: local(2026, 6, 10, 9),
    ends_at: local(2026, 6, 10, 10),
  });
  const task = (id: string, title: string, status: string, due_date: string | null) => ({
    id: `0190a1b2-8000-4000-8000-00000000000${id}`,
    title,
    notes: "",
    status,
    contexts: [],
    project_id: null,
    due_date,
    waiting_for: null,
    created_at: "2026-06-01T09:00:00Z",
    updated_at: "2026-06-01T09:00:00Z",
    completed_at: null,
  });
  const page = await open({
    ...base,
    routes: {
      "GET /calendars": ok([TEAM]),
      "GET /events": ok([event(EV, CAL, "팀 회의"), event(EV2, OTHER_CAL, "초대 회의")]),
      "GET /gtd": ok({
        tasks: [
          task("1", "보고서 마감", "next", "2026-06-10"),
          task("2", "끝낸 일", "done", "2026-06-10"),
          task("3", "기한 없는 일", "next", null),
        ],
        projects: [],
        last_review_at: null,
      }),
    },
  });
  await openCalendar(page);
  const others = page.getByRole("region", { name: "기타" });
  await expect(others.getByText("내가 볼 수 없는 캘린더의 일정 중 초대받은 것", { exact: true })).toBeVisible();
  await expect(page.getByText("초대 회의")).toBeVisible();
  await expect(page.getByText("팀 회의")).toBeVisible();
  await expect(page.getByTestId("calendar-task")).toHaveText(["☐ 보고서 마감"]);

  await others.getByRole("checkbox", { name: "초대받은 일정" }).uncheck();
  await expect(page.getByText("초대 회의")).toHaveCount(0);
  await expect(page.getByText("팀 회의")).toBeVisible();
  await others.getByRole("checkbox", { name: "할 일 마감" }).uncheck();
  await expect(page.getByTestId("calendar-task")).toHaveCount(0);

  await page.reload();
  await openCalendar(page);
  await expect(page.getByText("팀 회의")).toBeVisible();
  await expect(others.getByRole("checkbox", { name: "초대받은 일정" })).not.toBeChecked();
  await expect(others.getByRole("checkbox", { name: "할 일 마감" })).not.toBeChecked();
  await expect(page.getByText("초대 회의")).toHaveCount(0);
  await expect(page.getByTestId("calendar-task")).toHaveCount(0);
});

test("the month picker fades the days of the months around the one it shows, in range or not", async ({ open }) => {
  const page = await open({ ...base, routes: { "GET /calendars": ok([TEAM]), "GET /events": ok([]) } });
  await openCalendar(page);
  const picker = page.getByRole("complementary", { name: "일정" }).locator(".qm-cal-picker");
  const opacity = (day: string) =>
    picker.locator(`[data-day-pick="${day}"]`).evaluate((b) => Number(getComputedStyle(b).opacity));
  const faded = async (others: string[], own: string[]) => {
    for (const day of others) expect(await opacity(day), day).toBeLessThan(0.6);
    for (const day of own) expect(await opacity(day), day).toBe(1);
  };
  // the month view's range is the whole grid, so the days around are in it too
  await expect(picker.locator('[data-day-pick="2026-05-31"][data-in-range]')).toHaveCount(1);
  await faded(["2026-05-31", "2026-07-11"], ["2026-06-01", "2026-06-30"]);
  await page.getByRole("tab", { name: "주" }).click();
  await expect(picker.locator("[data-in-range]")).toHaveCount(7);
  await faded(["2026-05-31", "2026-07-11"], ["2026-06-01", "2026-06-20"]);
});

test("a calendar hidden while the calendars are read again stays hidden", async ({ open }) => {
  const page = await open({
    ...base,
    routes: {
      "GET /calendars": ok([TEAM]),
      "GET /events": ok([{ ...weekly, recurrence: null, attendees: [] }]),
      [`PATCH /calendars/${CAL}`]: [{ answer: null, delayMs: 1500 }],
    },
  });
  await openCalendar(page);
  const box = page.getByRole("complementary", { name: "일정" }).getByRole("checkbox", { name: "팀 일정" });
  const events = page.getByTestId("calendar-event");
  await expect(events).toHaveCount(1);
  await box.uncheck();
  // the server says the calendars changed before it answers the hiding: the read still has it shown
  await emit(page, "gateway://event", { t: "calendar_sync", d: {} });
  await expect.poll(async () => (await apiCalls(page, "GET", "/calendars")).length).toBe(2);
  await expect(box).not.toBeChecked();
  await expect(events).toHaveCount(0);
  expect((await apiCalls(page, "PATCH", `/calendars/${CAL}`)).map((a) => a.body)).toEqual([{ hidden: true }]);
});
