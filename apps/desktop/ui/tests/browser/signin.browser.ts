// The sign-in screens and the shell around the workspace, in the browser.
import type { Page } from "@playwright/test";
import { cases, expect, prompted, requests, test, withoutChannel } from "./fixtures";

async function signInScreen(page: Page) {
  await expect(page.getByRole("heading", { name: "로그인" })).toBeVisible();
  await expect(page.getByText("계정은 관리자가 발급합니다. · 버전 1.7.0")).toBeVisible();
}

async function fillPassword(page: Page, login: string, password: string) {
  await page.getByLabel("이메일 또는 아이디").fill(login);
  await page.getByLabel("비밀번호", { exact: true }).fill(password);
}

async function inWorkspace(page: Page) {
  await expect(page.getByTestId("user-panel")).toContainText("김민지");
}

const focusedName = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute("name"));
const focusedText = (page: Page) => page.evaluate(() => document.activeElement?.textContent);
const submitButton = (page: Page) => page.getByRole("button", { name: "로그인", exact: true });

/** The prompt id the native side sends on the case's visibility channel. */
const promptId = (command: string, name: string) => (prompted(command, name)[0]!.channel![0] as [string, boolean])[0];

test("password sign-in with the visibility choice", async ({ open }) => {
  const page = await open({ answers: { login: prompted("login", "password") } });
  await signInScreen(page);
  expect(await focusedName(page)).toBe("login");
  await fillPassword(page, "minji.kim", "correct horse");
  await submitButton(page).click();
  const dialog = page.getByRole("dialog", { name: "접속 상태 선택" });
  await expect(
    dialog.getByText("오프라인으로 로그인하면 모든 기기에서 접속 상태와 입력 중 표시가 숨겨집니다."),
  ).toBeVisible();
  expect(await focusedText(page)).toBe("일반 로그인");
  await dialog.getByRole("button", { name: "일반 로그인" }).click();
  await inWorkspace(page);
  await expect(page.getByText("연결됨")).toBeVisible();
  expect((await requests(page, "login")).map(withoutChannel)).toEqual([
    withoutChannel(cases("login", "password")[0]!.args),
  ]);
  expect(await requests(page, "choose_login_visibility")).toEqual([
    { id: promptId("login", "password"), invisible: false },
  ]);
  // the snapshot holds one unread direct message and an unread thread with 2 replies
  await expect.poll(async () => (await requests(page, "set_tray_unread")).at(-1)).toEqual({ count: 3 });
});

test("one-time code", async ({ open }) => {
  const page = await open({ answers: { login: cases("login", "one-time code needed", "with one-time code") } });
  await signInScreen(page);
  await fillPassword(page, "minji.kim", "correct horse");
  await page.getByLabel("이 PC에서 자동 로그인").check();
  await expect(
    page.getByText(
      "공용 PC에서는 자동 로그인을 사용하지 마세요. 다른 사람이 앱을 열어 내 대화와 파일을 볼 수 있습니다.",
      {
        exact: false,
      },
    ),
  ).toBeVisible();
  await submitButton(page).click();
  const code = page.getByLabel("휴대폰 인증 앱의 6자리 코드");
  await expect(code).toBeVisible();
  expect(await focusedName(page)).toBe("otp");
  await expect(submitButton(page)).toBeDisabled();
  await code.fill("12a34");
  await expect(code).toHaveValue("1234");
  await code.fill("123456");
  await submitButton(page).click();
  await inWorkspace(page);
  expect((await requests(page, "login")).map(withoutChannel)).toEqual(
    cases("login", "one-time code needed", "with one-time code").map((c) => withoutChannel(c.args)),
  );
});

test("forced password change", async ({ open }) => {
  const page = await open({
    answers: { login: [...cases("login", "password change needed"), ...prompted("login", "with new password")] },
  });
  await signInScreen(page);
  await fillPassword(page, "minji.kim", "Temp-1234");
  await submitButton(page).click();
  await expect(page.getByRole("heading", { name: "새 비밀번호 설정" })).toBeVisible();
  await expect(page.getByText("임시 비밀번호를 확인했습니다. 계속하려면 새 비밀번호를 설정하세요.")).toBeVisible();
  await expect(page.getByRole("button", { name: "로그인으로 돌아가기" })).toBeVisible();
  const submit = page.getByRole("button", { name: "변경하고 로그인" });
  for (const [pw, confirm, problem] of [
    ["short", "short", "새 비밀번호는 8자 이상으로 입력하세요."],
    ["Temp-1234", "Temp-1234", "임시 비밀번호와 다른 비밀번호를 입력하세요."],
    ["새비밀번호-2026", "새비밀번호-2025", "새 비밀번호가 서로 일치하지 않습니다."],
  ] as const) {
    await page.getByLabel("새 비밀번호", { exact: true }).fill(pw);
    await page.getByLabel("새 비밀번호 확인").fill(confirm);
    await submit.click();
    await expect(page.getByRole("alert").getByText(problem)).toBeVisible();
  }
  expect(await requests(page, "login")).toHaveLength(1);
  await page.getByLabel("새 비밀번호 확인").fill("새비밀번호-2026");
  await submit.click();
  const dialog = page.getByRole("dialog", { name: "접속 상태 선택" });
  await expect(
    dialog.getByText("현재 모든 기기에서 오프라인으로 표시 중입니다. 일반 로그인하면 접속 상태가 다시 표시됩니다."),
  ).toBeVisible();
  expect(await focusedText(page)).toBe("오프라인으로 로그인");
  await dialog.getByRole("button", { name: "취소" }).click();
  await inWorkspace(page);
  const sent = (await requests(page, "login")).map(withoutChannel);
  expect(sent[1]).toEqual(withoutChannel(cases("login", "with new password")[0]!.args));
  expect(await requests(page, "choose_login_visibility")).toEqual([
    { id: promptId("login", "with new password"), invisible: null },
  ]);
});

test("QR code: polls every 2 seconds on the page clock", async ({ open }) => {
  const page = await open(
    {
      answers: {
        qr_start: cases("qr_start", "code issued"),
        qr_poll: [...cases("qr_poll", "not yet confirmed"), ...prompted("qr_poll", "confirmed")],
      },
    },
    true,
  );
  await signInScreen(page);
  await page.getByRole("button", { name: "휴대폰 앱으로 QR 로그인" }).click();
  await expect(page.getByRole("img", { name: "로그인용 QR 코드" })).toBeVisible();
  await expect(page.getByText("확인 번호 47")).toBeVisible();
  await expect(page.getByText("번호가 일치할 때만 승인하세요.")).toBeVisible();
  expect(await requests(page, "qr_poll")).toHaveLength(0);
  await page.clock.runFor(2_000);
  await expect.poll(async () => (await requests(page, "qr_poll")).length).toBe(1);
  await page.clock.runFor(2_000);
  const dialog = page.getByRole("dialog", { name: "접속 상태 선택" });
  await expect(dialog).toBeVisible();
  await dialog.getByRole("button", { name: "오프라인으로 로그인" }).click();
  await inWorkspace(page);
  const polls = await requests(page, "qr_poll");
  expect(polls).toHaveLength(2);
  expect(withoutChannel(polls[1])).toEqual(withoutChannel(cases("qr_poll", "confirmed")[0]!.args));
  expect(await requests(page, "choose_login_visibility")).toEqual([
    { id: promptId("qr_poll", "confirmed"), invisible: true },
  ]);
});

test("QR code: expires 90 seconds after it was issued", async ({ open }) => {
  const page = await open(
    { answers: { qr_start: cases("qr_start", "code issued"), qr_poll: cases("qr_poll", "not yet confirmed") } },
    true,
  );
  await signInScreen(page);
  await page.getByRole("button", { name: "휴대폰 앱으로 QR 로그인" }).click();
  await expect(page.getByRole("img", { name: "로그인용 QR 코드" })).toBeVisible();
  await page.clock.runFor(91_000);
  await expect(page.getByText("QR 코드가 만료되었습니다.")).toBeVisible();
  await expect(page.getByRole("button", { name: "새 QR 코드 요청" })).toBeVisible();
  const polls = (await requests(page, "qr_poll")).length;
  await page.clock.runFor(10_000);
  expect(await requests(page, "qr_poll")).toHaveLength(polls);
});

test("failed sign-in shows the server's text, as text", async ({ open }) => {
  const page = await open({
    answers: {
      login: [
        ...cases("login", "wrong password"),
        { error: { message: '<img src=x onerror="window.__owned=1">잠긴 계정입니다' } },
      ],
    },
  });
  await signInScreen(page);
  await fillPassword(page, "minji.kim", "wrong");
  await submitButton(page).click();
  await expect(page.getByRole("alert").getByText("아이디 또는 비밀번호가 올바르지 않습니다.")).toBeVisible();
  await submitButton(page).click();
  await expect(
    page.getByRole("alert").getByText('<img src=x onerror="window.__owned=1">잠긴 계정입니다'),
  ).toBeVisible();
  await expect(page.locator(".vq-error img")).toHaveCount(0);
  expect(await page.evaluate(() => (window as any).__owned)).toBeUndefined();
  await expect(page.getByRole("heading", { name: "로그인" })).toBeVisible();
});

test("an unreachable server at start leads to sign-in with the reason", async ({ open }) => {
  const page = await open({ answers: { restore_session: cases("restore_session", "server unreachable") } });
  await signInScreen(page);
  await expect(
    page.getByRole("status").getByText("서버에 연결할 수 없습니다: error sending request: connection refused"),
  ).toBeVisible();
});

test("without the sign-in server the form stays disabled", async ({ open }) => {
  const page = await open({ answers: { build_info: [{ error: "build info unavailable" }] } });
  await expect(page.getByText("앱 연결 설정을 불러오지 못했습니다. 앱을 다시 시작해 주세요.")).toBeVisible();
  await expect(submitButton(page)).toBeDisabled();
});

test("stored session, banners on the page clock, and sign-out", async ({ open }) => {
  const page = await open(
    {
      answers: {
        restore_session: cases("restore_session", "stored session"),
        check_update: cases("check_update", "found"),
      },
      defaults: { notification_status: { ok: { platform: "windows", permission: "denied" } } },
    },
    true,
  );
  await inWorkspace(page);
  expect(await requests(page, "login")).toHaveLength(0);
  await expect(page.getByText("이 PC에서 Vantrel Vedov 알림이 꺼져 있습니다.")).toBeVisible();
  await expect(page.getByRole("button", { name: "시스템 설정 열기" })).toBeVisible();
  await expect(page.getByText("새 버전 1.8.0이 나왔습니다")).toBeVisible();
  await page.evaluate(() => {
    const deliver = (window as any).__qmDeliver as (event: string, payload: unknown) => void;
    deliver("gateway://status", "disconnected");
    deliver("gateway://retry", { attempt: 2, delay_ms: 20000 });
  });
  const dialog = page.getByRole("dialog", { name: "서버와 연결이 끊겼습니다" });
  // the reconnect dialog waits 3 seconds of disconnection
  await page.clock.runFor(2_500);
  await expect(dialog).toBeHidden();
  await page.clock.runFor(1_000);
  await expect(page.getByText(/서버와 연결이 끊겼습니다 · 1[67]초 후에 다시 연결합니다/)).toBeVisible();
  await expect(dialog).toBeVisible();
  await expect(dialog.getByText("2번 실패")).toBeVisible();
  await dialog.getByRole("button", { name: "닫기" }).click();
  await page.getByTestId("user-panel").click();
  await page.getByRole("menuitem", { name: "로그아웃" }).click();
  await signInScreen(page);
});
