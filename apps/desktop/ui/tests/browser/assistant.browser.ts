// The assistant panel in the browser against scripted jobs on the fake native side.
import { answeredAs, cases, expect, ready, requests, test, type Native } from "./fixtures";
import type { FakeCase } from "./fake-bridge";

test.use({ timezoneId: "Asia/Seoul" });

const one = (name: string) => cases("api_call", name)[0]!;
const status = one("assistant status");
const question = one("assistant channel question");
const running = one("assistant job running");
const done = one("assistant job done");
const refused = one("assistant job refused");
const stopped = one("assistant job stop");
const JOB_PATH = String(running.args!.path);
const text = (c: FakeCase) => (c.answer as { text: string }).text;
/** The running answer once more text has arrived. */
const grown: FakeCase = { answer: { ...(running.answer as object), text: text(running) + " 금요일로" } };

function native(routes: Record<string, FakeCase | FakeCase[]>, me?: (m: { permissions: number }) => void): Native {
  const r = structuredClone(ready) as unknown as { d: { me: { permissions: number } } };
  me?.(r.d.me);
  return {
    answers: { restore_session: cases("restore_session", "stored session") },
    defaults: { list_messages: { ok: [] } },
    routes: { "GET /ai/status": status, "POST /ai/jobs": question, "GET /ai/knowledge": { answer: [] }, ...routes },
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", r],
    ],
  };
}

const jobRequests = async (page: Parameters<typeof requests>[0], method: string, path = "/ai/jobs") =>
  (await requests(page, "api_call")).filter((a) => a.method === method && a.path === path);

test("a conversation question grows while running and ends as Markdown without the server's HTML", async ({ open }) => {
  // the page clock moves only when the test says, so each poll's answer can be looked at
  const page = await open(native({ [`GET ${JOB_PATH}`]: [running, grown, done] }), true);
  await page.getByRole("button", { name: "AI", exact: true }).click();
  await page.clock.pauseAt(Date.now() + 60_000);
  const panel = page.getByRole("complementary", { name: "AI 비서" });
  await expect(panel.getByRole("tab", { name: "이 대화방" })).toHaveAttribute("aria-selected", "true");
  await expect(panel.getByText("#일반 대화 맥락으로 답합니다")).toBeVisible();

  const box = panel.getByRole("textbox", { name: "#일반 대화에 대해 물어보세요" });
  await box.fill("배포 일정은?");
  await box.press("Enter");
  const answer = panel.getByTestId("ai-answer");
  await expect(answer).toContainText("질문을 보내는 중");
  await page.clock.runFor(50);
  await expect(answer.locator("strong")).toHaveText("결정");
  await expect(answer).toContainText("대화를 읽는 중");
  await expect(answer).toHaveAttribute("aria-busy", "true");
  await page.clock.runFor(400);
  await expect(answer).toContainText("배포는 금요일로");
  await expect(answer).toHaveAttribute("aria-busy", "true");
  await page.clock.runFor(500);
  await expect(answer).toHaveAttribute("aria-busy", "false");
  await expect(answer).toContainText("담당 박준호");
  // the server's tag stays text and the picture is its alternative text
  await expect(answer).toContainText("<b>굵게</b>");
  await expect(answer.locator("b, img")).toHaveCount(0);
  await expect(answer.getByText("도표")).toBeVisible();
  await expect(answer.getByText("출장비 규정")).toBeVisible();
  await expect(answer.getByText("최근 7일의 대화만 읽었습니다.")).toBeVisible();

  const sent = await jobRequests(page, "POST");
  expect(sent.map((a) => a.body)).toEqual([
    {
      kind: "channel_ask",
      question: "배포 일정은?",
      history: [],
      tz_offset: -540,
      channel_id: (question.args!.body as { channel_id: string }).channel_id,
    },
  ]);
});

test("멈추기 cancels the job on the server and marks the answer", async ({ open }) => {
  const page = await open(native({ [`GET ${JOB_PATH}`]: running, [`DELETE ${JOB_PATH}`]: stopped }));
  await page.getByRole("button", { name: "AI", exact: true }).click();
  const panel = page.getByRole("complementary", { name: "AI 비서" });
  await panel.getByRole("tab", { name: "회사 전체" }).click();
  await panel.getByRole("button", { name: "견적서 양식 파일 어디 있어?" }).click();
  await expect(panel.getByTestId("ai-answer").locator("strong")).toHaveText("결정");
  await panel.getByRole("button", { name: "멈추기" }).click();
  await expect(panel.getByText("여기까지 쓰고 멈췄습니다")).toBeVisible();
  await expect(panel.getByRole("button", { name: "보내기" })).toBeVisible();
  expect(await jobRequests(page, "DELETE", JOB_PATH)).toHaveLength(1);
  expect((await jobRequests(page, "POST")).map((a) => (a.body as { kind: string }).kind)).toEqual(["workspace_ask"]);
});

test("finished pairs go out as history, a refusal shows its text and a stored answer can be asked afresh", async ({
  open,
}) => {
  const page = await open(native({ [`GET ${JOB_PATH}`]: [done, refused, done] }));
  await page.getByRole("button", { name: "AI", exact: true }).click();
  const panel = page.getByRole("complementary", { name: "AI 비서" });
  await panel.getByRole("tab", { name: "회사 전체" }).click();
  const box = panel.getByRole("textbox", { name: "회사 전체에서 찾아 물어보세요" });
  await box.fill("배포 담당은?");
  await box.press("Enter");
  await expect(panel.getByText("담당 박준호")).toBeVisible();
  await box.fill("그 사람 연락처는?");
  await box.press("Enter");
  await expect(panel.getByText("'AI 비서 사용' 권한이 없습니다. 워크스페이스 관리자에게 요청하세요.")).toBeVisible();
  await box.fill("다시 정리해줘");
  await box.press("Enter");
  await expect(panel.getByTestId("ai-answer")).toHaveCount(3);
  await panel.getByRole("button", { name: "새로 답 받기" }).click();
  await expect(panel.getByTestId("ai-answer")).toHaveCount(3);
  await expect(panel.getByRole("button", { name: "새로 답 받기" })).toBeVisible();

  const first = [
    { role: "user", content: "배포 담당은?" },
    { role: "assistant", content: text(done) },
  ];
  const bodies = (await jobRequests(page, "POST")).map((a) => a.body as Record<string, unknown>);
  expect(bodies.map((b) => [b.question, b.history, b.fresh])).toEqual([
    ["배포 담당은?", [], undefined],
    ["그 사람 연락처는?", first, undefined],
    ["다시 정리해줘", first, undefined],
    ["다시 정리해줘", first, true],
  ]);
});

test("without the assistant permission the panel says so and sends nothing", async ({ open }) => {
  const page = await open(
    native({}, (me) => {
      me.permissions = me.permissions & ~(1 << 27);
    }),
  );
  await page.getByRole("button", { name: "AI", exact: true }).click();
  const panel = page.getByRole("complementary", { name: "AI 비서" });
  await expect(panel.getByText(/^AI 기능을 쓸 수 없습니다\./)).toBeVisible();
  await expect(panel.getByRole("tab")).toHaveCount(0);
  await expect(panel.getByRole("textbox")).toHaveCount(0);
  expect(await jobRequests(page, "POST")).toEqual([]);
  // the pill closes the panel again
  await page.getByRole("button", { name: "AI", exact: true }).click();
  await expect(panel).toHaveCount(0);
});

test("no pill while the server has the assistant switched off", async ({ open }) => {
  const page = await open(native({ "GET /ai/status": { answer: { enabled: false } } }));
  await expect(page.getByTestId("user-panel")).toBeVisible();
  await expect.poll(async () => (await jobRequests(page, "GET", "/ai/status")).length).toBe(1);
  await expect(page.getByRole("button", { name: "AI", exact: true })).toHaveCount(0);
});

test("work items ask with the day and tz_offset, and usage shows its figures", async ({ open }) => {
  const usage = one("assistant usage");
  const page = await open(
    native({
      [`GET ${JOB_PATH}`]: [running, running, running, done],
      "GET /ai/usage": usage,
      "GET /ai/briefing": one("briefing settings"),
    }),
  );
  await page.getByRole("button", { name: "AI", exact: true }).click();
  const panel = page.getByRole("complementary", { name: "AI 비서" });
  await panel.getByRole("tab", { name: "내 업무" }).click();
  await panel.getByRole("combobox", { name: "주간업무보고 초안" }).selectOption({ label: "지난 주" });
  await panel.getByRole("button", { name: "초안 쓰기" }).click();
  await expect(panel.getByRole("button", { name: "쓰는 중…" })).toBeDisabled();
  await expect(panel.getByTestId("ai-answer")).toContainText("담당 박준호");
  await panel.getByRole("button", { name: "닫기", exact: true }).click();
  await expect(panel.getByTestId("ai-answer")).toHaveCount(0);
  const [weekly] = (await jobRequests(page, "POST")).map((a) => a.body as Record<string, unknown>);
  const lastWeek = new Date(Date.now() - 7 * 86_400_000).toLocaleDateString("sv-SE", { timeZone: "Asia/Seoul" });
  expect(weekly).toEqual({ kind: "weekly_report", day: lastWeek, tz_offset: -540 });

  await panel.getByRole("tab", { name: "AI 사용량" }).click();
  await expect(panel.getByText("요청 15회 · 약 $0.0127")).toBeVisible();
  await expect(panel.getByRole("cell", { name: "대화방 질문" })).toBeVisible();
  await expect(panel.getByRole("cell", { name: "맞춤법 (낱말 고침)" })).toBeVisible();
  await expect(panel.getByText("김하나 · 15회 · $0.0127")).toBeVisible();
  const asked = await jobRequests(page, "GET", "/ai/usage");
  expect(asked.map((a) => a.query)).toEqual([{ days: 30 }]);
});

test("managers see documents being read until they are ready, and can remove one", async ({ open }) => {
  const doc = { id: "0190a1b2-7000-4000-8000-000000000009", title: "경비 규정", updated_at: "2026-06-01T09:00:00Z" };
  const reading = { answer: [{ ...doc, status: "processing" }] };
  const readyDoc = { answer: [{ ...doc, status: "ready", chars: 12345, chunks: 7 }] };
  const page = await open(
    native({
      "GET /ai/status": { answer: { ...(status.answer as object), can_manage_knowledge: true } },
      "GET /ai/knowledge": [reading, reading, readyDoc],
      ...answeredAs("library document delete", `/ai/knowledge/${doc.id}`),
    }),
  );
  await page.getByRole("button", { name: "AI", exact: true }).click();
  const panel = page.getByRole("complementary", { name: "AI 비서" });
  await panel.getByRole("tab", { name: "지식 베이스" }).click();
  await panel.getByRole("button", { name: "문서 추가하기" }).click();
  const row = panel.getByTestId("knowledge-doc");
  await expect(row).toContainText("경비 규정 글자를 읽는 중…");
  await expect(row).toContainText("12,345자 · 조각 7개 · ");
  await row.getByRole("button", { name: "삭제" }).click();
  await expect.poll(async () => (await jobRequests(page, "DELETE", `/ai/knowledge/${doc.id}`)).length).toBe(1);
  expect(await jobRequests(page, "POST", "/ai/knowledge")).toEqual([]);
});

test("a source of an answer opens its library document", async ({ open }) => {
  const source = (done.answer as { sources: { id: string; title: string; section: string }[] }).sources[0]!;
  const page = await open(
    native({
      [`GET ${JOB_PATH}`]: done,
      [`GET /ai/knowledge/${source.id}`]: {
        answer: {
          id: source.id,
          title: source.title,
          category: "policy",
          filename: null,
          size: 0,
          status: "ready",
          updated_at: "2026-06-01T09:00:00Z",
          content: "숙박비는 실비로 정산합니다.",
        },
      },
    }),
  );
  await page.getByRole("button", { name: "AI", exact: true }).click();
  const panel = page.getByRole("complementary", { name: "AI 비서" });
  const box = panel.getByRole("textbox", { name: "#일반 대화에 대해 물어보세요" });
  await box.fill("출장비는?");
  await box.press("Enter");
  const link = panel.getByTestId("ai-answer").getByRole("button", { name: source.title });
  await expect(link).toHaveAttribute("title", source.section);
  await link.click();
  const detail = page.getByRole("dialog", { name: source.title });
  await expect(detail.getByText("숙박비는 실비로 정산합니다.")).toBeVisible();
  await detail.getByRole("button", { name: "닫기" }).click();
  await expect(detail).toHaveCount(0);
});
