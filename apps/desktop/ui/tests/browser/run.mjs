// Browser tests of the sign-in screens: the real build, served with the executable's
// security policy, in Debian's chromium, against a fake native side fed from the contract
// fixtures. Screenshots go to test-results/.
import fs from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serve } from "./serve.mjs";
import { fakeBridge } from "./fake-bridge.js";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const UI = path.resolve(HERE, "../..");
const FIXTURES = path.resolve(UI, "../../../tests/fixtures/contract");
const RESULTS = path.join(UI, "test-results");
const BROWSER = process.env.CHROMIUM ?? "/usr/bin/chromium";
const WATCHDOG_MS = 180_000;

const watchdog = setTimeout(() => {
  console.error(`browser tests: gave up after ${WATCHDOG_MS / 1000} s`);
  process.exit(2);
}, WATCHDOG_MS);

const readJson = (p) => JSON.parse(fs.readFileSync(p, "utf8"));
const cases = (command, ...names) => {
  const fx = readJson(path.join(FIXTURES, "commands", `${command}.json`));
  return names.map((n) => {
    const c = fx.cases.find((x) => x.name === n);
    if (!c) throw new Error(`no fixture case ${command} / ${n}`);
    return c;
  });
};
const gateway = readJson(path.join(FIXTURES, "events", "gateway-event.json")).payloads;
const ready = gateway.find((e) => e.t === "ready");

const DEFAULTS = {
  "window|is_maximized": { ok: false },
  "window|minimize": { ok: null },
  notification_status: { ok: { platform: "linux", permission: "enabled" } },
  check_update: { ok: null },
  api_call: { ok: { min_app_version: "1.0.0", latest_app_version: "1.7.0" } },
  logout: { ok: null },
  list_messages: { ok: [] },
  set_tray_unread: { ok: null },
};

function config(answers, extra = {}) {
  return {
    answers: {
      build_info: cases("build_info", "without update source"),
      restore_session: cases("restore_session", "no stored session"),
      ...answers,
    },
    defaults: { ...DEFAULTS, ...(extra.defaults ?? {}) },
    afterSignIn: extra.afterSignIn ?? [["gateway://status", "connected"], ["gateway://event", ready]],
  };
}

const withoutChannel = (args) => Object.fromEntries(Object.entries(args).map(([k, v]) => [k, v && typeof v === "object" && "__channel" in v ? "channel" : v]));

async function requests(page, cmd) {
  const log = await page.evaluate(() => window.__fake.log);
  return log.filter((r) => r.cmd === cmd).map((r) => r.args);
}

async function shot(page, name) {
  await page.screenshot({ path: path.join(RESULTS, `${name}.png`) });
}

async function signInScreen(page) {
  await page.getByRole("heading", { name: "로그인" }).waitFor();
  await page.getByText("계정은 관리자가 발급합니다. · 버전 1.7.0").waitFor();
}

async function fillPassword(page, login, password) {
  await page.getByLabel("이메일 또는 아이디").fill(login);
  await page.getByLabel("비밀번호", { exact: true }).fill(password);
}

async function inWorkspace(page) {
  await page.locator(".vq-me", { hasText: "김민지" }).waitFor();
}

const scenarios = [
  ["password sign-in with the visibility choice", config({ login: cases("login", "password") }), async (page) => {
    await signInScreen(page);
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("name")), "login");
    await shot(page, "signin-password");
    await fillPassword(page, "minji.kim", "correct horse");
    await page.getByRole("button", { name: "로그인", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "접속 상태 선택" });
    await dialog.getByText("오프라인으로 로그인하면 모든 기기에서 접속 상태와 입력 중 표시가 숨겨집니다.").waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), "일반 로그인");
    await shot(page, "signin-visibility");
    await dialog.getByRole("button", { name: "일반 로그인" }).click();
    await inWorkspace(page);
    await page.getByText("연결됨").waitFor();
    assert.deepEqual((await requests(page, "login")).map(withoutChannel), [withoutChannel(cases("login", "password")[0].args)]);
    assert.deepEqual(await requests(page, "choose_login_visibility"), [{ id: "vis-1", invisible: false }]);
    // the snapshot holds one unread direct message and an unread thread with 2 replies
    const tray = await requests(page, "set_tray_unread");
    assert.deepEqual(tray.at(-1), { count: 3 });
    await shot(page, "workspace");
  }],

  ["one-time code", config({ login: cases("login", "one-time code needed", "with one-time code") }), async (page) => {
    await signInScreen(page);
    await fillPassword(page, "minji.kim", "correct horse");
    await page.getByLabel("이 PC에서 자동 로그인").check();
    await page.getByText("공용 PC에서는 자동 로그인을 사용하지 마세요. 다른 사람이 앱을 열어 내 대화와 파일을 볼 수 있습니다.", { exact: false }).waitFor();
    await page.getByRole("button", { name: "로그인", exact: true }).click();
    const code = page.getByLabel("휴대폰 인증 앱의 6자리 코드");
    await code.waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("name")), "otp");
    assert.equal(await page.getByRole("button", { name: "로그인", exact: true }).isDisabled(), true);
    await code.fill("12a34");
    assert.equal(await code.inputValue(), "1234");
    await code.fill("123456");
    await shot(page, "signin-otp");
    await page.getByRole("button", { name: "로그인", exact: true }).click();
    await inWorkspace(page);
    const sent = (await requests(page, "login")).map(withoutChannel);
    assert.deepEqual(sent, cases("login", "one-time code needed", "with one-time code").map((c) => withoutChannel(c.args)));
  }],

  ["forced password change", config({ login: cases("login", "password change needed", "with new password") }), async (page) => {
    await signInScreen(page);
    await fillPassword(page, "minji.kim", "Temp-1234");
    await page.getByRole("button", { name: "로그인", exact: true }).click();
    await page.getByRole("heading", { name: "새 비밀번호 설정" }).waitFor();
    await page.getByText("임시 비밀번호를 확인했습니다. 계속하려면 새 비밀번호를 설정하세요.").waitFor();
    await page.getByRole("button", { name: "로그인으로 돌아가기" }).waitFor();
    const submit = page.getByRole("button", { name: "변경하고 로그인" });
    for (const [pw, confirm, problem] of [
      ["short", "short", "새 비밀번호는 8자 이상으로 입력하세요."],
      ["Temp-1234", "Temp-1234", "임시 비밀번호와 다른 비밀번호를 입력하세요."],
      ["새비밀번호-2026", "새비밀번호-2025", "새 비밀번호가 서로 일치하지 않습니다."],
    ]) {
      await page.getByLabel("새 비밀번호", { exact: true }).fill(pw);
      await page.getByLabel("새 비밀번호 확인").fill(confirm);
      await submit.click();
      await page.getByRole("alert").getByText(problem).waitFor();
    }
    assert.equal((await requests(page, "login")).length, 1);
    await page.getByLabel("새 비밀번호 확인").fill("새비밀번호-2026");
    await shot(page, "signin-password-change");
    await submit.click();
    const dialog = page.getByRole("dialog", { name: "접속 상태 선택" });
    await dialog.getByText("현재 모든 기기에서 오프라인으로 표시 중입니다. 일반 로그인하면 접속 상태가 다시 표시됩니다.").waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), "오프라인으로 로그인");
    await dialog.getByRole("button", { name: "취소" }).click();
    await inWorkspace(page);
    const sent = (await requests(page, "login")).map(withoutChannel);
    assert.deepEqual(sent[1], withoutChannel(cases("login", "with new password")[0].args));
    assert.deepEqual(await requests(page, "choose_login_visibility"), [{ id: "vis-5", invisible: null }]);
  }],

  ["QR code", config({ qr_start: cases("qr_start", "code issued"), qr_poll: cases("qr_poll", "not yet confirmed", "confirmed") }), async (page) => {
    await signInScreen(page);
    await page.getByRole("button", { name: "휴대폰 앱으로 QR 로그인" }).click();
    await page.getByRole("img", { name: "로그인용 QR 코드" }).waitFor();
    await page.getByText("확인 번호 47").waitFor();
    await page.getByText("번호가 일치할 때만 승인하세요.").waitFor();
    await shot(page, "signin-qr");
    const dialog = page.getByRole("dialog", { name: "접속 상태 선택" });
    await dialog.waitFor({ timeout: 8000 });
    await dialog.getByRole("button", { name: "오프라인으로 로그인" }).click();
    await inWorkspace(page);
    const polls = await requests(page, "qr_poll");
    assert.equal(polls.length, 2);
    assert.deepEqual(withoutChannel(polls[1]), withoutChannel(cases("qr_poll", "confirmed")[0].args));
    assert.deepEqual(await requests(page, "choose_login_visibility"), [{ id: "vis-8", invisible: true }]);
  }],

  ["failed sign-in shows the server's text, as text", config({
    login: [...cases("login", "wrong password"), { error: { message: "<img src=x onerror=\"window.__owned=1\">잠긴 계정입니다" } }],
  }), async (page) => {
    await signInScreen(page);
    await fillPassword(page, "minji.kim", "wrong");
    await page.getByRole("button", { name: "로그인", exact: true }).click();
    await page.getByRole("alert").getByText("아이디 또는 비밀번호가 올바르지 않습니다.").waitFor();
    await shot(page, "signin-failed");
    await page.getByRole("button", { name: "로그인", exact: true }).click();
    await page.getByRole("alert").getByText("<img src=x onerror=\"window.__owned=1\">잠긴 계정입니다").waitFor();
    assert.equal(await page.locator(".vq-error img").count(), 0);
    assert.equal(await page.evaluate(() => window.__owned), undefined);
    await page.getByRole("heading", { name: "로그인" }).waitFor();
  }],

  ["a rejected stored session leads to sign-in with the reason", config({ restore_session: cases("restore_session", "server refused") }), async (page) => {
    await signInScreen(page);
    await page.getByRole("status").getByText("서버에 연결할 수 없습니다: 세션이 만료되었습니다.").waitFor();
  }],

  ["without the sign-in server the form stays disabled", config({ build_info: [{ error: "build info unavailable" }] }), async (page) => {
    await page.getByText("앱 연결 설정을 불러오지 못했습니다. 앱을 다시 시작해 주세요.").waitFor();
    assert.equal(await page.getByRole("button", { name: "로그인", exact: true }).isDisabled(), true);
  }],

  ["stored session, banners and sign-out", config(
    { restore_session: cases("restore_session", "stored session"), check_update: cases("check_update", "found") },
    { defaults: { notification_status: { ok: { platform: "windows", permission: "denied" } } } },
  ), async (page) => {
    await inWorkspace(page);
    assert.equal((await requests(page, "login")).length, 0);
    await page.getByText("이 PC에서 Vantrel Vedov 알림이 꺼져 있습니다.").waitFor();
    await page.getByRole("button", { name: "시스템 설정 열기" }).waitFor();
    await page.getByText("새 버전 1.8.0이 나왔습니다").waitFor();
    await page.evaluate(() => {
      window.__qmDeliver("gateway://status", "disconnected");
      window.__qmDeliver("gateway://retry", { attempt: 2, delay_ms: 20000 });
    });
    await page.getByText(/서버와 연결이 끊겼습니다 · \d+초 후에 다시 연결합니다/).waitFor({ timeout: 6000 });
    const dialog = page.getByRole("dialog", { name: "서버와 연결이 끊겼습니다" });
    await dialog.waitFor({ timeout: 6000 });
    await dialog.getByText("2번 실패").waitFor();
    await shot(page, "workspace-banners");
    await dialog.getByRole("button", { name: "닫기" }).click();
    await page.getByRole("button", { name: "로그아웃" }).click();
    await signInScreen(page);
  }],
];

fs.mkdirSync(RESULTS, { recursive: true });
const dist = path.join(UI, "dist");
if (!fs.existsSync(path.join(dist, "index.html"))) {
  console.error(`no build in ${dist}: run "npm run build" first`);
  process.exit(1);
}
const server = await serve(dist);
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: BROWSER,
  headless: true,
  timeout: 30_000,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});

let passed = 0, failed = 0;
try {
  for (const [name, cfg, run] of scenarios) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 820 }, locale: "ko-KR" });
    const page = await context.newPage();
    page.setDefaultTimeout(5000);
    const consoleErrors = [];
    page.on("console", (m) => m.type() === "error" && consoleErrors.push(m.text()));
    await page.addInitScript(fakeBridge, cfg);
    const started = Date.now();
    try {
      await page.goto(base + "/", { timeout: 10_000 });
      await run(page);
      const problems = await page.evaluate(() => window.__fake.problems);
      assert.deepEqual([...problems, ...consoleErrors], [], "page problems");
      passed++;
      console.log(`  ✓ ${name} (${Date.now() - started} ms)`);
    } catch (e) {
      failed++;
      console.log(`  ✗ ${name}\n    ${String(e?.message ?? e).split("\n").join("\n    ")}`);
      await shot(page, `failed-${passed + failed}`).catch(() => {});
    } finally {
      await context.close();
    }
  }
} finally {
  await browser.close();
  server.close();
  clearTimeout(watchdog);
}
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
