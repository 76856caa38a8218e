// Electronic approval in the browser: drafting on a saved line, the refusals of a draft,
// decisions, the expense voucher and resubmission.
import { readFile } from "node:fs/promises";
import type { Page } from "@playwright/test";
import { base64, pdf } from "../documents";
import { cases, emit, expect, requests, test } from "./fixtures";
import { BIT, JUNHO, ME, ok, perms, readyWith, withRoutes, type Route } from "./work-server";
import { DOC, EXPENSE, GENERAL, document, settings } from "./approval-data";

const base = (over: Route[] = []): Route[] => [
  ...over,
  { at: "GET /approvals/status", answers: [ok({ enabled: true, pending: 0 })] },
  { at: "GET /approvals/settings", answers: [ok(settings())] },
  { at: "GET /approvals/documents", answers: [ok({ items: [document()], more: false })] },
];

function signedIn(extra: Record<string, unknown> = {}) {
  return {
    answers: { restore_session: cases("restore_session", "stored session") },
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", readyWith(perms(BIT.SEND_MESSAGES), extra)],
    ] as [string, unknown][],
  };
}

async function openApproval(page: Page) {
  await page.getByRole("button", { name: "전자결재" }).click();
  await expect(page.getByRole("heading", { name: "전자결재" })).toBeVisible();
}

/** The colour at the centre of a page canvas. */
const centre = (page: Page, label: string) =>
  page.getByRole("img", { name: label }).evaluate((c: HTMLCanvasElement) => {
    const d = c.getContext("2d")!.getImageData(c.width / 2, c.height / 2, 1, 1).data;
    return [d[0], d[1], d[2]];
  });

const posts = async (page: Page, path: string) =>
  (await requests(page, "api_call")).filter((a) => a.method === "POST" && a.path === path).map((a) => a.body);

test("전자결재 shows only while the service is enabled", async ({ open, page }) => {
  await withRoutes(page, [{ at: "GET /approvals/status", answers: [ok({ enabled: false })] }]);
  await open(signedIn());
  await expect(page.getByTestId("sidebar")).toBeVisible();
  await expect
    .poll(async () => (await requests(page, "api_call")).some((a) => a.path === "/approvals/status"))
    .toBe(true);
  await expect(page.getByRole("button", { name: "전자결재" })).toHaveCount(0);
});

test("전자결재 counts the pending documents and reads them again when approvals change", async ({ open, page }) => {
  await withRoutes(page, [
    { at: "GET /approvals/status", answers: [3, 3, 0].map((pending) => ok({ enabled: true, pending })) },
  ]);
  await open(signedIn());
  const entry = page.locator('[data-testid="nav-entry"][data-view="approval"]');
  await expect(entry).toHaveText("전자결재3");
  // the start reads the status once or twice (signing in, then the snapshot); each change of
  // approvals reads it again until the server's count of 0 arrives
  await expect
    .poll(async () => {
      await emit(page, "gateway://event", { t: "approvals_sync" });
      return entry.textContent();
    })
    .toBe("전자결재");
});

test("a draft on a saved line sends the form's values, line and version", async ({ open, page }) => {
  await withRoutes(page, base([{ at: "POST /approvals/documents", answers: [ok({ id: DOC })] }]));
  await open(signedIn());
  await openApproval(page);
  await expect(page.getByRole("tab", { name: "양식 관리" })).toHaveCount(0);
  await expect(page.getByTestId("approval-doc")).toContainText("내 결재 대기");
  await page.getByRole("button", { name: "새 문서" }).click();
  const picker = page.getByRole("dialog", { name: "기안 양식 선택" });
  await picker.getByLabel("양식명으로 찾기").fill("없는 양식");
  await expect(picker.getByText("일치하는 양식이 없습니다.")).toBeVisible();
  await picker.getByLabel("양식명으로 찾기").fill("기 안");
  await picker.getByRole("button", { name: "기안문" }).click();
  const dialog = page.getByRole("dialog", { name: "새 결재 문서" });
  await expect(dialog.getByLabel("결재 양식")).toHaveValue(GENERAL);
  await expect(dialog.getByLabel("기안 목적 및 추진 계획 *")).toHaveValue("1. 목적");
  await dialog.getByLabel("저장한 결재선").selectOption({ label: "★ 팀장 결재" });
  await expect(dialog.getByText("1차 결재 박준호")).toBeVisible();
  const submit = dialog.getByRole("button", { name: "상신", exact: true });
  await dialog.getByLabel("제목 *").fill("장비 구매");
  await expect(submit).toBeDisabled(); // the required 수신 is empty
  await dialog.getByLabel("수신 *").fill("총무팀");
  await submit.click();
  await expect(dialog).toHaveCount(0);
  expect(await posts(page, "/approvals/documents")).toEqual([
    {
      title: "장비 구매",
      body: "1. 목적",
      values: ["총무팀", ""],
      same_pregnancy: false,
      additional_rows: [],
      evidence: null,
      form_id: GENERAL,
      form_version: 3,
      approvers: [JUNHO],
      executors: [],
      recipients: [],
      leave: null,
    },
  ]);
  // the list switches to the user's own documents
  await expect
    .poll(async () => (await requests(page, "api_call")).filter((a) => a.path === "/approvals/documents").at(-1)?.query)
    .toEqual({ view: "mine", offset: 0 });
});

test("a draft is refused for an empty title, the user in the line and 21 approvers", async ({ open, page }) => {
  const many = Array.from({ length: 21 }, (_, i) => `0190a1b2-0000-4000-8000-${String(100 + i).padStart(12, "0")}`);
  const ready = readyWith(perms(BIT.SEND_MESSAGES)) as { d: { members: { user: object; profile: object }[] } };
  const template = ready.d.members[1]!;
  const members = [
    ...ready.d.members,
    ...many.map((id, i) => ({
      ...template,
      user: { ...template.user, id, username: `u${i}`, display_name: `직원${i}` },
    })),
  ];
  const big = {
    id: "0190a1b2-b000-4000-8000-000000000009",
    name: "스물한 명",
    approvers: many,
    executors: [],
    recipients: [],
    favorite: false,
  };
  await withRoutes(page, [
    { at: "GET /approvals/settings", answers: [ok(settings({ lines: [...settings().lines, big] }))] },
    ...base(),
  ]);
  await open(signedIn({ members }));
  await openApproval(page);
  await page.getByRole("button", { name: "새 문서" }).click();
  await page.getByRole("dialog", { name: "기안 양식 선택" }).getByRole("button", { name: "기안문" }).click();
  const dialog = page.getByRole("dialog", { name: "새 결재 문서" });
  const submit = dialog.getByRole("button", { name: "상신", exact: true });
  await dialog.getByLabel("수신 *").fill("총무팀");
  await dialog.getByLabel("저장한 결재선").selectOption({ label: "★ 팀장 결재" });
  await expect(submit).toBeDisabled();
  await dialog.getByLabel("제목 *").fill("   ");
  await expect(submit).toBeDisabled();
  await dialog.getByLabel("제목 *").fill("제목");
  await expect(submit).toBeEnabled();

  await dialog.getByLabel("저장한 결재선").selectOption({ label: "나에게" });
  await expect(dialog.getByText("지정할 수 없는 직원이 포함되어 있습니다. 결재선을 확인하세요.")).toBeVisible();
  await expect(submit).toBeDisabled();

  await dialog.getByLabel("저장한 결재선").selectOption({ label: "스물한 명" });
  await expect(submit).toBeDisabled();
  await expect(dialog.getByText("역할별로 최대 20명까지 지정할 수 있습니다.")).toBeVisible();

  // the designer refuses the user as an approver
  await dialog.getByLabel("저장한 결재선").selectOption({ label: "★ 팀장 결재" });
  await dialog.getByRole("button", { name: "결재선 지정" }).click();
  const designer = page.getByRole("dialog", { name: "결재선 지정" });
  await designer.getByRole("checkbox", { name: "김민지" }).check();
  await designer.getByRole("button", { name: "결재자 추가" }).click();
  await expect(designer.getByText("본인은 시행자로만 지정할 수 있습니다.")).toBeVisible();
  await designer.getByRole("checkbox", { name: "김민지" }).check();
  await designer.getByRole("button", { name: "시행자 추가" }).click();
  await designer.getByRole("button", { name: "결재선 적용" }).click();
  await expect(dialog.getByText("시행자　김민지")).toBeVisible();
  await expect(submit).toBeEnabled();
  expect(await posts(page, "/approvals/documents")).toEqual([]);
});

test("the current approver rejects only with a comment and approves at the last step", async ({ open, page }) => {
  await withRoutes(
    page,
    base([
      { at: `GET /approvals/documents/${DOC}`, answers: [ok(document())] },
      { at: `POST /approvals/documents/${DOC}/decision`, answers: [ok(null)] },
    ]),
  );
  await open(signedIn());
  await openApproval(page);
  await page.getByTestId("approval-doc").getByRole("button").click();
  const detail = page.getByRole("dialog", { name: "결재 문서" });
  await expect(detail.getByText("서버 증설 기안")).toBeVisible();
  await expect(detail.getByText("1. 김민지 · 결재 대기")).toBeVisible();
  const reject = detail.getByRole("button", { name: "반려", exact: true });
  await expect(reject).toBeDisabled();
  await detail.getByLabel("결재 의견 (반려 시 필수)").fill("예산 재검토");
  await reject.click();
  await detail.getByLabel("결재 의견 (반려 시 필수)").fill("");
  await detail.getByRole("button", { name: "최종 승인" }).click();
  await expect
    .poll(() => posts(page, `/approvals/documents/${DOC}/decision`))
    .toEqual([
      { action: "reject", comment: "예산 재검토" },
      { action: "approve", comment: "" },
    ]);
});

test("a built-in expense document shows its voucher in Korean numerals", async ({ open, page }) => {
  const expense = document({
    form_id: EXPENSE,
    form_name: "지출결의서",
    original_number: null,
    status: "approved",
    approvers: [JUNHO],
    approver_names: ["박준호"],
    approver_roles: ["팀장"],
    history: [{ actor: JUNHO, action: "approve", at: "2026-03-03T10:00:00+09:00" }],
    answers: [
      { label: "발의일", value: "2026-03-02", row: 1 },
      { label: "총액(원)", value: "7000000", row: 1 },
      { label: "적요", value: "회의비", row: 1 },
      { label: "금액(원)", value: "7000000", row: 1 },
    ],
  });
  await withRoutes(page, base([{ at: `GET /approvals/documents/${DOC}`, answers: [ok(expense)] }]));
  await open(signedIn());
  await openApproval(page);
  await page.getByTestId("approval-doc").getByRole("button").click();
  const voucher = page.getByTestId("expense-voucher");
  await expect(voucher.getByText("일금 칠백만 원정　(￦ 7,000,000)")).toBeVisible();
  await expect(voucher.getByText("지 출 결 의 서")).toBeVisible();
  await expect(voucher).toContainText("박준호 · 승인");
  await expect(voucher.getByText("2026년 3월 2일").first()).toBeVisible();
  await expect(voucher.locator("tbody tr")).toHaveCount(2 + 7);
});

test("a rejected document is resubmitted prefilled on the same form", async ({ open, page }) => {
  const rejected = document({
    requester: ME,
    requester_name: "김민지",
    approvers: [JUNHO],
    approver_names: ["박준호"],
    status: "rejected",
    history: [{ actor: JUNHO, action: "reject", at: "2026-03-03T10:00:00+09:00", comment: "보완" }],
  });
  await withRoutes(
    page,
    base([
      { at: `GET /approvals/documents/${DOC}`, answers: [ok(rejected)] },
      { at: "POST /approvals/documents", answers: [ok({ id: DOC })] },
    ]),
  );
  await open(signedIn());
  await openApproval(page);
  await page.getByTestId("approval-doc").getByRole("button").click();
  await page.getByRole("dialog", { name: "결재 문서" }).getByRole("button", { name: "수정 후 재상신" }).click();
  const dialog = page.getByRole("dialog", { name: "다시 상신" });
  await expect(dialog.getByLabel("제목 *")).toHaveValue("서버 증설 기안");
  await expect(dialog.getByLabel("수신 *")).toHaveValue("인프라팀");
  await expect(dialog.getByText("1차 결재 박준호")).toBeVisible();
  await dialog.getByLabel("제목 *").fill("서버 증설 기안 (보완)");
  await dialog.getByRole("button", { name: "상신", exact: true }).click();
  await expect(dialog).toHaveCount(0);
  const [sent] = await posts(page, "/approvals/documents");
  expect(sent).toMatchObject({
    title: "서버 증설 기안 (보완)",
    body: "증설이 필요합니다.",
    values: ["인프라팀", ""],
    form_id: GENERAL,
    approvers: [JUNHO],
  });
});

test("people are dragged from the staff table into a role of the line", async ({ open, page }) => {
  await withRoutes(page, base());
  await open(signedIn());
  await openApproval(page);
  await page.getByRole("button", { name: "새 문서" }).click();
  await page.getByRole("dialog", { name: "기안 양식 선택" }).getByRole("button", { name: "기안문" }).click();
  await page.getByRole("dialog", { name: "새 결재 문서" }).getByRole("button", { name: "결재선 지정" }).click();
  const designer = page.getByRole("dialog", { name: "결재선 지정" });
  const drag = async (from: string, to: string) => {
    const a = (await designer.getByTestId("designer-person").filter({ hasText: from }).boundingBox())!;
    const b = (await designer.getByRole("region", { name: to }).boundingBox())!;
    await page.mouse.move(a.x + a.width - 10, a.y + a.height / 2);
    await page.mouse.down();
    await page.mouse.move(b.x + 30, b.y + b.height / 2, { steps: 5 });
    return page.mouse;
  };
  // the user himself is refused as an approver: the label says why and nothing changes
  const mouse = await drag("김민지", "결재자");
  await expect(designer.getByRole("status")).toHaveText("김민지 · 본인은 시행자로만 지정할 수 있습니다.");
  await mouse.up();
  await expect(designer.getByTestId("line-approvers")).toHaveCount(0);
  await (await drag("박준호", "결재자")).up();
  await expect(designer.getByTestId("line-approvers")).toHaveText(/1\. 박준호/);
  await (await drag("김민지", "시행자")).up();
  await expect(designer.getByTestId("line-executors")).toHaveText(/1\. 김민지/);
});

test("a form manager copies a form and cannot save a choice list without two distinct options", async ({
  open,
  page,
}) => {
  await withRoutes(page, base([{ at: "POST /approvals/forms", answers: [ok({ id: GENERAL })] }]));
  await open({
    ...signedIn(),
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", readyWith(perms(BIT.SEND_MESSAGES, BIT.MANAGE_APPROVAL_FORMS))],
    ],
  });
  await openApproval(page);
  await page.getByRole("tab", { name: "양식 관리" }).click();
  await page
    .getByRole("listitem")
    .filter({ hasText: "기안문" })
    .getByRole("button", { name: "복사하여 새 양식" })
    .click();
  const editor = page.getByRole("dialog", { name: "새 결재 양식" });
  await expect(editor.getByLabel("양식 이름")).toHaveValue("기안문 복사본");
  await expect(
    editor.getByText("입력 항목과 결재선을 복사했습니다. 원본 전용 계산과 증빙 규칙은 적용되지 않습니다."),
  ).toBeVisible();
  await editor.getByRole("button", { name: "+ 항목 추가" }).click();
  const field = editor.getByTestId("form-field").nth(2);
  await field.getByLabel("항목 이름").fill("구분");
  await field.getByLabel("입력 유형").selectOption({ label: "선택 목록" });
  await field.getByLabel("선택지").fill("하나\n하나");
  const save = editor.getByRole("button", { name: "양식 저장" });
  await expect(field.getByText("서로 다른 선택지를 2~30개 입력하세요. 항목당 최대 80자입니다.")).toBeVisible();
  await expect(save).toBeDisabled();
  await field.getByLabel("선택지").fill(" 하나 \n\n둘");
  await save.click();
  await expect(editor).toHaveCount(0);
  const [sent] = await posts(page, "/approvals/forms");
  expect(sent).toEqual({
    name: "기안문 복사본",
    kind: "general",
    category: "기획문서",
    active: true,
    instructions: "",
    fields: [
      { label: "수신", kind: "text", required: true, section: null, wide: false },
      { label: "시행 예정일", kind: "date", required: false, section: null, wide: false },
      { label: "구분", kind: "select", required: false, section: null, wide: false, options: ["하나", "둘"] },
    ],
    body_template: "1. 목적",
    required_line: [],
  });
});

test("the form picker offers the leave kinds with their own sheets and the benefit print form", async ({
  open,
  page,
}) => {
  await withRoutes(page, base());
  await open(signedIn());
  await openApproval(page);
  await page.getByRole("button", { name: "새 문서" }).click();
  const picker = page.getByRole("dialog", { name: "기안 양식 선택" });
  const names = ["태아 검진 시간 신청서", "병가 신청서", "출산전후휴가 신청서", "출산전후휴가 급여등 신청서"];
  for (const n of names) await expect(picker.getByRole("button", { name: n, exact: true })).toBeVisible();
  await picker.getByLabel("분류").selectOption("기획문서");
  await expect(picker.getByRole("button", { name: "기안문" })).toBeVisible();
  for (const n of names) await expect(picker.getByRole("button", { name: n, exact: true })).toHaveCount(0);
  await picker.getByLabel("분류").selectOption("");
  await picker.getByRole("button", { name: "병가 신청서" }).click();
  const draft = page.getByRole("dialog", { name: "새 결재 문서" });
  await expect(draft.getByLabel("휴가 종류")).toHaveValue("sick");
  await expect(draft.getByRole("heading", { name: "병가 신청서" })).toBeVisible();
});

test("a document's PDF evidence opens in the page viewer with its download link", async ({ open, page }) => {
  const evidence = await pdf([
    [1, 0, 0],
    [0, 0, 1],
  ]);
  await withRoutes(
    page,
    base([
      { at: `GET /approvals/documents/${DOC}`, answers: [ok(document({ has_evidence: true }))] },
      {
        at: `GET /approvals/documents/${DOC}/evidence`,
        answers: [ok({ data: base64(evidence), content_type: "application/pdf" })],
      },
    ]),
  );
  await open(signedIn());
  await openApproval(page);
  await page.getByTestId("approval-doc").getByRole("button").click();
  const detail = page.getByRole("dialog", { name: "결재 문서" });
  await detail.getByRole("button", { name: "첨부 증빙 확인" }).click();
  await expect(detail.getByText("1 / 2")).toBeVisible();
  await expect(detail.getByText("페이지를 불러오는 중…")).toHaveCount(0);
  expect(await centre(page, "1페이지")).toEqual([255, 0, 0]);
  await detail.getByRole("button", { name: "다음" }).click();
  await expect(detail.getByText("페이지를 불러오는 중…")).toHaveCount(0);
  expect(await centre(page, "2페이지")).toEqual([0, 0, 255]);
  const saving = page.waitForEvent("download");
  await detail.getByRole("link", { name: "증빙 PDF 다운로드" }).click();
  const saved = await saving;
  expect(saved.suggestedFilename()).toBe(`증빙-${DOC}.pdf`);
  // the link saves the very bytes the server sent
  expect(new Uint8Array(await readFile(await saved.path()))).toEqual(evidence);
  await detail.getByRole("button", { name: "증빙 닫기" }).click();
  await expect(detail.getByRole("img", { name: "1페이지" })).toHaveCount(0);
});

const searches = async (page: Page) =>
  (await requests(page, "api_call"))
    .filter((a) => a.method === "GET" && a.path === "/approvals/documents")
    .map((a) => (a.query as { q?: string }).q ?? null);

test("the list searches 180 ms after the last keystroke, and an answer a newer search overtook is dropped", async ({
  open,
  page,
}) => {
  const list = (title: string) => ok({ items: [document({ title })], more: false });
  await withRoutes(
    page,
    base([
      {
        at: "GET /approvals/documents",
        answers: [list("서버 증설 기안"), list("휴가 기안"), { ...list("느린 답"), delayMs: 1500 }, list("빠른 답")],
      },
    ]),
  );
  await open(signedIn());
  await openApproval(page);
  await expect(page.getByTestId("approval-doc")).toContainText("서버 증설 기안");
  const search = page.getByLabel("제목, 양식, 상신자, 문서 번호 검색");
  // typed key by key: one request, for the whole text
  await search.pressSequentially("휴가");
  await expect(page.getByTestId("approval-doc")).toContainText("휴가 기안");
  expect(await searches(page)).toEqual([null, "휴가"]);

  await search.fill("출장");
  await expect.poll(() => searches(page)).toEqual([null, "휴가", "출장"]);
  await search.fill("출장비");
  await expect(page.getByTestId("approval-doc")).toContainText("빠른 답");
  // the slow answer for "출장" lands afterwards and is not shown
  await expect
    .poll(async () => (await requests(page, "route_answered")).filter((a) => a.path === "/approvals/documents").length)
    .toBe(4);
  await expect(page.getByTestId("approval-doc")).toContainText("빠른 답");
});

test("a decision raises the approvals sync: the list and the open document read again", async ({ open, page }) => {
  await withRoutes(
    page,
    base([
      {
        at: `GET /approvals/documents/${DOC}`,
        answers: [ok(document()), ok(document({ status: "approved", current_step: 2 }))],
      },
      { at: `POST /approvals/documents/${DOC}/decision`, answers: [ok(null)] },
    ]),
  );
  await open(signedIn());
  await openApproval(page);
  await page.getByTestId("approval-doc").getByRole("button").click();
  const detail = page.getByRole("dialog", { name: "결재 문서" });
  await expect(detail.getByText("1. 김민지 · 결재 대기")).toBeVisible();
  const reads = async () => (await searches(page)).length;
  const before = await reads();
  await detail.getByRole("button", { name: "최종 승인" }).click();
  await expect.poll(reads).toBe(before + 1);
  await expect
    .poll(async () => (await requests(page, "api_call")).filter((a) => a.path === `/approvals/documents/${DOC}`).length)
    .toBe(2);
});
