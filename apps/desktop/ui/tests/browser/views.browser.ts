// Notices' attachments, the library's question box, saved items' tabs, the online list, the
// activity view's mark-read failure and the calendar's leave layer, against the fake native side.
import type { Page } from "@playwright/test";
import { answeredAs, asManager, cases, expect, ready, requests, test, type Native } from "./fixtures";

const base = asManager();
const ok = (answer: unknown) => [{ answer }];
const apiCalls = async (page: Page, method: string, p: string) =>
  (await requests(page, "api_call")).filter((a) => a.method === method && a.path === p);
const fixture = (name: string) => cases("api_call", name)[0]!;
type Row = Record<string, any>;
interface Snapshot {
  me: { permissions: number };
  members: Row[];
  saved: Row[];
  online_devices: Record<string, string[]>;
}

/** The manager's start with the ready snapshot changed by `edit`. */
function withReady(edit: (d: Snapshot) => void): Native {
  const r = structuredClone(ready) as unknown as { d: Snapshot };
  r.d.me.permissions = 2 ** 35 - 1;
  edit(r.d);
  return {
    ...base,
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", r],
    ],
  };
}
const withRoutes = (routes: Native["routes"], native: Native = base): Native => ({
  ...native,
  routes: { ...native.routes, ...routes },
});

const NOTICE = "0190a1b2-9000-4000-8000-000000000001";
const noticeFile = (n: number, filename: string, size: number, content_type: string) => ({
  id: `0190a1b2-9100-4000-8000-00000000000${n}`,
  filename,
  size,
  content_type,
});
const MEMO = noticeFile(1, "메모.txt", 3, "text/plain");
const notice = {
  id: NOTICE,
  version: 3,
  title: "보안 점검 안내",
  body: "본문",
  pinned: false,
  is_read: true,
  author_name: "박준호",
  created_at: "2026-06-01T09:00:00Z",
  updated_at: "2026-06-01T09:00:00Z",
  files: [
    MEMO,
    noticeFile(2, "설치.exe", 2048, "application/octet-stream"),
    noticeFile(3, "큰.pdf", 20 * 1024 * 1024 + 1, "application/pdf"),
  ],
};

test("a notice's attachments say whether they preview, and a previewable one opens through the notice", async ({
  open,
}) => {
  const page = await open({
    ...base,
    defaults: { ...base.defaults, preview_document: { bytes: "QUJD" } },
    routes: {
      "GET /notices": ok({ items: [notice], has_more: false }),
      [`GET /notices/${NOTICE}`]: ok(notice),
    },
  });
  await page.getByTestId("nav-entry").filter({ hasText: "공지사항" }).click();
  await page.locator(`[data-testid="notice-row"][data-notice-id="${NOTICE}"]`).click();
  const reader = page.getByRole("dialog", { name: "공지사항" });
  await expect(reader.getByTestId("notice-attachment")).toHaveText([
    /메모\.txt · 3 B · 미리보기다운로드$/,
    /설치\.exe · 2\.0 KB · 미리보기 미지원다운로드$/,
    /큰\.pdf · 20\.0 MB · 미리보기 미지원다운로드$/,
  ]);
  await expect(reader.getByRole("button", { name: "설치.exe 미리보기" })).toHaveCount(0);
  await reader.getByRole("button", { name: "메모.txt 미리보기" }).click();
  await expect(page.getByRole("dialog", { name: "메모.txt" }).getByText("ABC")).toBeVisible();
  expect(await requests(page, "preview_document")).toEqual([
    { attachmentId: MEMO.id, library: false, noticeId: NOTICE },
  ]);
});

test("an image attachment is taken out of the notice body everywhere and put back in", async ({ open }) => {
  const page = await open({ ...base, routes: { "GET /notices": ok({ items: [], has_more: false }) } });
  await page.getByTestId("nav-entry").filter({ hasText: "공지사항" }).click();
  await page.getByRole("button", { name: "공지 등록" }).click();
  const editor = page.getByRole("dialog", { name: "공지 등록" });
  await editor
    .getByLabel("본문 이미지 선택")
    .setInputFiles({ name: "그림.png", mimeType: "image/png", buffer: Buffer.from("PNG") });
  await editor
    .getByLabel("첨부 파일 선택")
    .setInputFiles({ name: "표.txt", mimeType: "text/plain", buffer: Buffer.from("T") });
  const image = editor.getByTestId("notice-file").filter({ hasText: "그림.png" });
  const text = editor.getByTestId("notice-file").filter({ hasText: "표.txt" });
  await expect(text.getByRole("button", { name: /본문에/ })).toHaveCount(0);
  await editor.getByRole("tab", { name: "MD 원본" }).click();
  const source = editor.getByLabel("마크다운 원본");
  const mark = (await source.inputValue()).trim();
  expect(mark).toMatch(/^!\[이미지\]\(notice:[0-9a-f-]{36}\)$/);
  await source.fill(`앞 ${mark}[](#width-50) 가운데 ${mark} 끝`);

  await image.getByRole("button", { name: "본문에서 빼기" }).click();
  // the rich editor opens again on the body without any of the image's marks
  await expect(editor.getByRole("textbox", { name: "공지 내용" })).toBeVisible();
  await expect(editor.getByRole("textbox", { name: "공지 내용" }).getByRole("img")).toHaveCount(0);
  await expect(image).toHaveCount(1);
  await editor.getByRole("tab", { name: "MD 원본" }).click();
  await expect(source).toHaveValue("앞  가운데  끝");

  await editor.getByRole("tab", { name: "미리보기" }).click();
  await expect(image.getByRole("button", { name: "본문에 넣기" })).toHaveCount(0);
  await editor.getByRole("tab", { name: "MD 원본" }).click();
  await source.evaluate((el: HTMLTextAreaElement) => el.setSelectionRange(1, 1));
  await image.getByRole("button", { name: "본문에 넣기" }).click();
  await expect(source).toHaveValue(`앞${mark}  가운데  끝`);
  await expect(image.getByRole("button", { name: "본문에서 빼기" })).toBeVisible();
});

test("the library's question box asks a question of the whole library", async ({ open }) => {
  const done = fixture("assistant job done");
  const page = await open(
    withRoutes({
      "GET /ai/status": fixture("assistant status"),
      "GET /ai/knowledge": ok([]),
      "POST /ai/jobs": fixture("assistant channel question"),
      [`GET ${String(done.args!.path)}`]: [done],
    }),
  );
  await page.getByTestId("nav-entry").filter({ hasText: "자료실" }).click();
  await page.getByRole("button", { name: "AI에게 질문" }).click();
  const box = page.getByRole("tabpanel", { name: "AI에게 질문" });
  await expect(box.getByText("자료실 전체에서 찾아 답합니다")).toBeVisible();
  await expect(box.getByText("답변 아래 참고한 문서를 눌러 내용을 확인하세요.")).toBeVisible();
  await expect(box.getByRole("textbox", { name: "사내 자료에 대해 질문하세요" })).toBeVisible();
  await box.getByRole("button", { name: "휴가 신청 절차를 알려 줘" }).click();
  await expect(box.getByTestId("ai-answer")).toContainText("배포는 금요일");
  const [asked] = await apiCalls(page, "POST", "/ai/jobs");
  expect(asked!.body).toMatchObject({ kind: "knowledge_ask", question: "휴가 신청 절차를 알려 줘", history: [] });
  expect(asked!.body).not.toHaveProperty("channel_id");
});

test("without the assistant the library's question box points to the list's search", async ({ open }) => {
  // the box reads the status again; until that answer it says it is checking
  const off = { answer: { enabled: false } };
  const page = await open(
    withRoutes({ "GET /ai/status": [off, { ...off, delayMs: 800 }], "GET /ai/knowledge": ok([]) }),
  );
  await page.getByTestId("nav-entry").filter({ hasText: "자료실" }).click();
  await expect.poll(async () => (await apiCalls(page, "GET", "/ai/status")).length).toBe(1);
  await page.getByRole("button", { name: "AI에게 질문" }).click();
  await expect(page.getByText("AI 설정 확인 중…")).toBeVisible();
  await expect(
    page.getByText("AI가 설정되지 않았거나 AI 사용 권한이 없습니다. 자료 목록에서 제목과 본문을 검색할 수 있습니다."),
  ).toBeVisible();
  await expect(page.getByRole("textbox", { name: "사내 자료에 대해 질문하세요" })).toHaveCount(0);
});

const SAVED_OPEN = "0190a1b2-9000-4000-8000-000000000001";
const SAVED_DONE = "0190a1b2-9000-4000-8000-000000000002";

test("saved items sit in the in-progress tab until completed, then under 완료됨", async ({ open }) => {
  const native = withReady((d) => {
    const kept = d.saved[0];
    d.saved = [
      { ...kept, id: SAVED_OPEN, remind_at: "2020-01-01T00:00:00Z" },
      {
        ...kept,
        id: SAVED_DONE,
        message_id: "01973c5e-8f00-7000-8000-00000000000f",
        completed_at: "2026-06-02T02:00:00Z",
      },
    ];
  });
  const page = await open({
    ...native,
    defaults: { ...native.defaults, list_messages: { ok: cases("list_messages", "newest page")[0]!.answer } },
    routes: {
      [`PATCH /users/@me/saved/${SAVED_OPEN}`]: [{ error: "잠시 후 다시 시도하세요" }, { answer: null }],
      ...answeredAs("saved item remove", `/users/@me/saved/${SAVED_DONE}`),
    },
  });
  const entry = page.getByTestId("nav-entry").filter({ hasText: "보관함" });
  await expect(entry.locator(".vq-badge")).toHaveText("1");
  await entry.click();
  const view = page.getByRole("region", { name: "보관함" });
  await expect(view.getByRole("tab", { name: "진행 중 1" })).toHaveAttribute("aria-selected", "true");
  const row = view.locator(`[data-testid="saved-item"][data-saved-id="${SAVED_OPEN}"]`);
  await expect(row).toContainText("안녕하세요");
  await expect(row).toContainText("리마인더 기한 지남 · ");
  await expect(view.getByTestId("saved-item")).toHaveCount(1);

  await row.getByRole("button", { name: "완료" }).click();
  await expect(row.getByRole("alert")).toHaveText("잠시 후 다시 시도하세요");
  await row.getByRole("button", { name: "완료" }).click();
  await expect(view.getByRole("tab", { name: "진행 중 0" })).toBeVisible();
  await expect(entry.locator(".vq-badge")).toHaveCount(0);
  const [, done] = await apiCalls(page, "PATCH", `/users/@me/saved/${SAVED_OPEN}`);
  expect(Object.keys(done!.body as object)).toEqual(["completed_at"]);

  await view.getByRole("tab", { name: "완료됨" }).click();
  await expect(view.getByTestId("saved-item")).toHaveCount(2);
  const gone = view.locator(`[data-testid="saved-item"][data-saved-id="${SAVED_DONE}"]`);
  await expect(gone).toContainText("메시지를 볼 수 없습니다");
  await expect(gone.getByRole("button", { name: "완료" })).toHaveCount(0);
  await gone.getByRole("button", { name: "삭제" }).click();
  await expect(gone).toHaveCount(0);
  expect(await apiCalls(page, "DELETE", `/users/@me/saved/${SAVED_DONE}`)).toHaveLength(1);
});

test("online rows name paused notifications, away and answering on mobile before the person's title", async ({
  open,
}) => {
  const native = withReady((d) => {
    const junho = d.members.find((m) => m.user.display_name === "박준호")!;
    const like = (n: number, name: string, profile: object, more: object = {}) => ({
      ...junho,
      ...more,
      user: { ...junho.user, id: `0190a1b2-0000-4000-8000-00000000001${n}`, display_name: name, username: `u${n}` },
      profile: { ...junho.profile, title: "팀장", ...profile },
    });
    d.members.push(
      like(1, "가은", { dnd_until: "2999-01-01T00:00:00Z", away: true }),
      like(2, "나래", { dnd_until: "2000-01-01T00:00:00Z" }, { auto_away: true }),
      like(3, "다솜", {}),
      like(4, "라온", {}),
    );
    d.online_devices = {
      ...d.online_devices,
      "0190a1b2-0000-4000-8000-000000000013": ["mobile", "desktop"],
      "0190a1b2-0000-4000-8000-000000000014": ["mobile"],
    };
  });
  const page = await open(native);
  await page.getByRole("button", { name: /^접속 중/ }).click();
  const hints = page.locator('[data-panel="online"] [data-testid="person-row"] .qm-hint');
  await expect(hints).toHaveText([
    "알림 중지 · 팀장 · 플랫폼팀",
    "자리 비움 · 팀장 · 플랫폼팀",
    "모바일 우선 · 팀장 · 플랫폼팀",
    "팀장 · 플랫폼팀",
    "플랫폼팀",
  ]);
});

const DM = "0190a1b2-1000-4000-8000-0000000000d1";
const ROOT = "01973c5e-8a00-7000-8000-000000000001";
const GENERAL = "0190a1b2-1000-4000-8000-0000000000c1";

test("모두 읽음 marks the mentioned conversation and the followed thread, and says when one failed", async ({
  open,
}) => {
  const page = await open(
    withRoutes({
      [`POST /channels/${DM}/read`]: [{ error: "권한이 없습니다" }, { answer: null }],
      [`POST /channels/${GENERAL}/messages/${ROOT}/read`]: ok(null),
    }),
  );
  await page.getByRole("button", { name: "활동" }).click();
  const view = page.getByRole("region", { name: "활동" });
  await view.getByRole("button", { name: "모두 읽음" }).click();
  await expect(view.getByRole("alert")).toHaveText("활동을 읽음으로 표시하지 못했습니다. 권한이 없습니다");
  expect((await apiCalls(page, "POST", `/channels/${DM}/read`))[0]!.body).toEqual({
    message_id: "01973c5e-8c00-7000-8000-000000000003",
    force: false,
  });
  expect(await apiCalls(page, "POST", `/channels/${GENERAL}/messages/${ROOT}/read`)).toHaveLength(1);
  await view.getByRole("button", { name: "모두 읽음" }).click();
  await expect(view.getByRole("alert")).toHaveCount(0);
  expect(await apiCalls(page, "POST", `/channels/${DM}/read`)).toHaveLength(2);
});

const ME = "0190a1b2-0000-4000-8000-000000000001";
const PARK = "0190a1b2-0000-4000-8000-000000000002";
const LEAVE_CASE = fixture("leave calendar");
// the recorded answer, and an entry that ends before it starts
const LEAVE = [
  ...(LEAVE_CASE.answer as object[]),
  { user_id: PARK, name: "박준호", start_date: "2026-06-20", end_date: "2026-06-19", half: null },
];
const leaveRoutes = {
  "GET /approvals/status": ok({ enabled: true, pending: 0 }),
  "GET /calendars": ok([]),
  "GET /events": ok([]),
  "GET /approvals/leave/calendar": ok(LEAVE),
};

async function openJune(page: Page) {
  await page.clock.setFixedTime(new Date(2026, 5, 3, 10));
  await expect(page.getByTestId("nav-entry").filter({ hasText: "전자결재" })).toBeVisible();
  await page.getByTestId("nav-entry").filter({ hasText: "일정" }).click();
}
const leaveAsked = async (page: Page) =>
  (await apiCalls(page, "GET", "/approvals/leave/calendar")).map((a) => a.query as Record<string, string>);

test("the calendar shows colleagues' leave by department or company, and the layer can be switched off", async ({
  open,
}) => {
  const page = await open(withRoutes(leaveRoutes));
  await openJune(page);
  const day = (d: string) => page.locator(`.qm-month [data-day="${d}"] [data-testid="calendar-leave"]`);
  await expect(day("2026-06-04")).toHaveText(["박준호"]);
  await expect(day("2026-06-05")).toHaveText(["박준호"]);
  await expect(day("2026-06-10")).toHaveText(["김민지 · 오전 반차"]);
  // an entry ending before it starts is not drawn
  await expect(page.getByTestId("calendar-leave")).toHaveCount(3);
  expect(await leaveAsked(page)).toEqual([LEAVE_CASE.args!.query]);

  const layer = page.getByRole("region", { name: "휴가자" });
  await expect(layer.getByText("전자결재에서 최종 승인된 휴가 표시")).toBeVisible();
  await expect(layer.getByText("부서 미배정 시 내 휴가만 표시됩니다.")).toHaveCount(0);
  await layer.getByRole("checkbox", { name: "휴가자" }).uncheck();
  await expect(page.getByTestId("calendar-leave")).toHaveCount(0);
  // picking a scope turns the layer on again
  await layer.getByRole("radio", { name: "전사" }).check();
  await expect(layer.getByRole("checkbox", { name: "휴가자" })).toBeChecked();
  await expect(page.getByTestId("calendar-leave")).toHaveCount(3);
  expect((await leaveAsked(page)).at(-1)).toEqual({ from: "2026-05-30", to: "2026-07-13", scope: "company" });
  expect(
    await page.evaluate(() => [localStorage.getItem("qm.cal.showLeave"), localStorage.getItem("qm.cal.companyLeave")]),
  ).toEqual(["1", "1"]);
});

test("without an own unit the department's leave is the user's own", async ({ open }) => {
  const native = withReady((d) => {
    const me = d.members.find((m) => m.user.id === ME)!;
    me.profile = { ...me.profile, org_unit_id: null };
  });
  const page = await open({ ...native, routes: { ...native.routes, ...leaveRoutes } });
  await openJune(page);
  const layer = page.getByRole("region", { name: "휴가자" });
  await expect(layer.getByText("부서 미배정 시 내 휴가만 표시됩니다.")).toBeVisible();
  await expect(page.getByTestId("calendar-leave")).toHaveText(["김민지 · 오전 반차"]);
  await layer.getByRole("radio", { name: "전사" }).check();
  await expect(layer.getByText("부서 미배정 시 내 휴가만 표시됩니다.")).toHaveCount(0);
  await expect(page.getByTestId("calendar-leave")).toHaveCount(3);
});
