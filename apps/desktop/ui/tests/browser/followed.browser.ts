// The followed threads' view and the scheduled messages' view, in the browser against the fake
// native side.
import type { Page } from "@playwright/test";
import { cases, emit, expect, inChannel, ready, requests, test, type Native } from "./fixtures";

const GEN = "0190a1b2-1000-4000-8000-0000000000c1";
const DEV = "0190a1b2-1000-4000-8000-0000000000c2";
const HELLO = "01973c5e-8a00-7000-8000-000000000001";
const DEPLOY = "01973c5e-8c00-7000-8000-000000000021";
const THREADS = "GET /users/@me/threads";

const nav = (page: Page, name: string) => page.getByTestId("nav-entry").filter({ hasText: name });
const threadRow = (page: Page, id: string) => page.locator(`[data-testid="thread-row"][data-thread-id="${id}"]`);
const calls = async (page: Page, method: string, p: string) =>
  (await requests(page, "api_call")).filter((a) => a.method === method && a.path === p);

const threadUpdate = (thread_id: string, channel_id: string, following: boolean, unread: boolean) => ({
  t: "thread_update",
  d: { thread_id, channel_id, following, unread, unread_count: unread ? 1 : 0 },
});

test("the threads view lists the followed threads newest first, marks new replies and opens a thread", async ({
  open,
}) => {
  const followed = cases("api_call", "followed threads")[0]!;
  const page = await open(
    inChannel(null, {
      routes: {
        [THREADS]: followed,
        [`GET /channels/${GEN}/messages/${HELLO}/thread`]: cases("api_call", "thread as a list")[0]!,
      },
    }),
  );
  await nav(page, "주제").click();
  const view = page.getByRole("region", { name: "주제" });
  await expect(view.getByText("내가 참여했거나 알림을 받는 주제 대화")).toBeVisible();
  const rows = view.getByTestId("thread-row");
  await expect(rows).toHaveCount(2);
  await expect(rows.first()).toHaveAttribute("data-thread-id", HELLO);
  await expect(threadRow(page, HELLO)).toContainText("#일반");
  await expect(threadRow(page, HELLO)).toContainText("글 2개");
  await expect(threadRow(page, DEPLOY)).toContainText("#개발");
  await expect(threadRow(page, DEPLOY)).toContainText("배포 일정 정리");
  await expect(threadRow(page, DEPLOY)).not.toContainText("금요일 오후로");
  // the snapshot's unread thread is marked, the other not until a reply arrives
  await expect(threadRow(page, HELLO).getByText("새 글", { exact: true })).toBeVisible();
  await expect(threadRow(page, DEPLOY).getByText("새 글", { exact: true })).toHaveCount(0);
  await emit(page, "gateway://event", threadUpdate(DEPLOY, DEV, true, true));
  await expect(threadRow(page, DEPLOY).getByText("새 글", { exact: true })).toBeVisible();
  await expect.poll(async () => (await calls(page, "GET", "/users/@me/threads")).length).toBe(2);

  await threadRow(page, HELLO).getByRole("button").click();
  const panel = page.locator('[data-testid="panel"][data-panel="thread"]');
  await expect(panel.getByRole("heading", { name: "주제 대화" })).toBeVisible();
  await expect(panel).toContainText("주제에 답합니다");
  await expect(view).toBeVisible();

  // a thread left elsewhere drops out of the list
  await emit(page, "gateway://event", threadUpdate(DEPLOY, DEV, false, false));
  await expect(rows).toHaveCount(1);
  await expect(rows.first()).toHaveAttribute("data-thread-id", HELLO);
});

test("without followed threads the view explains how a thread starts; a failed read says why", async ({ open }) => {
  const page = await open(
    inChannel(null, {
      routes: { [THREADS]: [cases("api_call", "followed threads none")[0]!, { error: "서버에 연결할 수 없습니다" }] },
    }),
  );
  await nav(page, "주제").click();
  const view = page.getByRole("region", { name: "주제" });
  await expect(view.getByText("아직 따라가는 주제 대화가 없습니다.")).toBeVisible();
  await expect(view.getByText(/'주제 대화 열기'를 눌러 답글을 남기면 주제 대화가 시작되고/)).toBeVisible();
  await expect(view.getByTestId("thread-row")).toHaveCount(0);

  // the next read fails: the reason shows and the empty list stays as it was
  await emit(page, "gateway://event", threadUpdate(DEPLOY, DEV, true, false));
  await expect(view.getByRole("alert")).toHaveText("서버에 연결할 수 없습니다");
});

/** The snapshot's scheduled message, changed and withdrawn as the fixtures record it. */
function scheduledStart(extra: Native["routes"] = {}): Native {
  const change = cases("api_call", "scheduled message change")[0]!;
  const remove = cases("api_call", "scheduled message delete")[0]!;
  return inChannel(null, {
    routes: {
      [`PATCH ${String(change.args!.path)}`]: change,
      [`DELETE ${String(remove.args!.path)}`]: remove,
      ...extra,
    },
  });
}

/** A time as the page's datetime-local field takes it, in the local time zone both share. */
const localField = (iso: string) => {
  const d = new Date(iso);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}`;
};

test("a scheduled message is edited under the composer's rules and then deleted", async ({ open }) => {
  const change = cases("api_call", "scheduled message change")[0]!;
  const body = change.args!.body as { content: string; send_at: string };
  const stored = (ready as unknown as { d: { scheduled: { id: string; send_at: string }[] } }).d.scheduled[0]!;
  const page = await open(scheduledStart());
  await expect(nav(page, "예약 메시지")).toContainText("1");
  await nav(page, "예약 메시지").click();
  const view = page.getByRole("region", { name: "예약 메시지" });
  await expect(view.getByText("1개 예약됨")).toBeVisible();
  const item = view.getByTestId("scheduled-item");
  await expect(item).toContainText("#일반");
  await expect(item).toContainText("내일 회의");

  await item.getByRole("button", { name: "수정" }).click();
  const dialog = page.getByRole("dialog", { name: "예약 메시지 수정" });
  await expect(dialog.getByLabel("메시지")).toHaveValue("내일 회의");
  await expect(dialog.getByLabel("보낼 시각")).toHaveValue(localField(stored.send_at));
  const refusals: [string, string, string][] = [
    ["  ", localField(body.send_at), "예약할 메시지를 입력하세요"],
    ["/todo 회의", localField(body.send_at), "명령은 예약할 수 없습니다"],
    // the stored time has passed by now
    [body.content, localField(stored.send_at), "미래의 시각을 선택하세요"],
  ];
  for (const [text, when, refusal] of refusals) {
    await dialog.getByLabel("메시지").fill(text);
    await dialog.getByLabel("보낼 시각").fill(when);
    await dialog.getByRole("button", { name: "저장" }).click();
    await expect(dialog.getByRole("alert")).toHaveText(refusal);
  }
  expect(await calls(page, "PATCH", String(change.args!.path))).toEqual([]);

  await dialog.getByLabel("메시지").fill(body.content);
  await dialog.getByLabel("보낼 시각").fill(localField(body.send_at));
  await dialog.getByRole("button", { name: "저장" }).click();
  await expect(dialog).toHaveCount(0);
  await expect(item).toContainText(body.content);
  expect(await calls(page, "PATCH", String(change.args!.path))).toEqual([change.args]);

  await item.getByRole("button", { name: "삭제" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "삭제" }).click();
  await expect(view.getByText("예약된 메시지가 없습니다")).toBeVisible();
  await expect(item).toHaveCount(0);
  await expect(view.getByText("개 예약됨")).toHaveCount(0);
  await expect(nav(page, "예약 메시지")).toHaveCount(0);
  const remove = cases("api_call", "scheduled message delete")[0]!;
  expect(await calls(page, "DELETE", String(remove.args!.path))).toEqual([remove.args]);
});

test("a scheduled message the server refuses to delete stays listed with the reason", async ({ open }) => {
  const path = String(cases("api_call", "scheduled message delete")[0]!.args!.path);
  const page = await open(scheduledStart({ [`DELETE ${path}`]: { error: "권한이 없습니다" } }));
  await nav(page, "예약 메시지").click();
  const view = page.getByRole("region", { name: "예약 메시지" });
  await view.getByTestId("scheduled-item").getByRole("button", { name: "삭제" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "취소" }).click();
  expect(await calls(page, "DELETE", path)).toEqual([]);
  await view.getByTestId("scheduled-item").getByRole("button", { name: "삭제" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "삭제" }).click();
  await expect(view.getByRole("alert")).toHaveText("권한이 없습니다");
  await expect(view.getByTestId("scheduled-item")).toContainText("내일 회의");
  await expect(view.getByText("1개 예약됨")).toBeVisible();
});
