// The consent gate in front of the workspace and the same dialog opened from the user menu.
import type { Page } from "@playwright/test";
import { cases, expect, inChannel, requests, test } from "./fixtures";
import type { FakeCase } from "./fake-bridge";

const CONSENT = "/users/@me/transfer-consent";
const accepted = cases("api_call", "transfer consent")[0]!.answer as Record<string, unknown>;
const withRecord = (get: FakeCase | FakeCase[], put?: FakeCase | FakeCase[]) =>
  inChannel(null, {
    routes: { [`GET ${CONSENT}`]: get, ...(put === undefined ? {} : { [`PUT ${CONSENT}`]: put }) },
  });
const echo = (body: Record<string, unknown>) => ({ answer: body });

const puts = async (page: Page) =>
  (await requests(page, "api_call")).filter((a) => a.method === "PUT" && a.path === CONSENT).map((a) => a.body);

const choice = (page: Page, title: string) => page.getByRole("radiogroup", { name: title });

test("a first start: terms and both transfers are asked, a failed save is said, the second opens the workspace", async ({
  open,
}) => {
  const stored = { ...accepted, terms_accepted: false, push: null, ai: null };
  const saved = { ...stored, terms_accepted: true, push: true, ai: false };
  const native = withRecord({ answer: stored }, [{ error: { code: "http", message: "서버 오류" } }, echo(saved)]);
  const page = await open({ ...native, defaults: { ...native.defaults, "opener|open_url": { ok: null } } });
  const dialog = page.getByRole("dialog", { name: "서비스 이용 동의" });
  await expect(dialog).toBeVisible();
  await expect(page.getByTestId("sidebar")).toHaveCount(0);
  await expect(dialog.getByRole("heading", { name: "서비스 이용약관 · 필수" })).toBeVisible();
  // the full texts open in the browser, not in the window
  await dialog.getByRole("link", { name: "이용약관 전문" }).click();
  await dialog.getByRole("link", { name: "개인정보처리방침" }).click();
  expect(await requests(page, "opener|open_url")).toEqual([
    { url: "https://chat.quillmere.test/terms" },
    { url: "https://chat.quillmere.test/privacy" },
  ]);
  await expect(dialog.getByText("Google LLC · Apple Inc. (미국)")).toBeVisible();
  await expect(dialog.getByText("거부하면 외부 AI 기능과 자동 제안을 이용할 수 없습니다.")).toBeVisible();

  const save = dialog.getByRole("button", { name: "저장하고 계속" });
  await expect(dialog.getByRole("button", { name: "로그아웃" })).toBeEnabled();
  await choice(page, "모바일 푸시 알림").getByLabel("동의").check();
  await choice(page, "AI 업무 지원 · 회의 음성 인식").getByLabel("거부").check();
  // the mandatory terms are still open
  await expect(save).toBeDisabled();
  await dialog.getByLabel("서비스 이용약관에 동의합니다").check();

  // the detail opens on demand
  const detail = dialog.getByText("이전 항목과 보유 기간 등 상세 보기").first();
  await detail.click();
  await expect(dialog.getByText("이전 항목", { exact: true }).first()).toBeVisible();

  await save.click();
  await expect(dialog.getByRole("alert")).toHaveText(
    "저장하지 못했습니다. 최신 동의 내역을 다시 불러와 확인해 주세요.",
  );
  await expect(choice(page, "모바일 푸시 알림").getByLabel("동의")).toBeChecked();
  await save.click();
  await expect(page.getByTestId("sidebar")).toBeVisible();
  await expect(dialog).toHaveCount(0);
  expect(await puts(page)).toEqual([saved, saved]);
});

test("with the terms accepted, only the undecided transfers are asked", async ({ open }) => {
  const stored = { ...accepted, push: true, ai: null };
  const saved = { ...stored, ai: true };
  const page = await open(withRecord({ answer: stored }, echo(saved)));
  const dialog = page.getByRole("dialog", { name: "개인정보 국외 이전 동의" });
  await expect(dialog).toBeVisible();
  await expect(dialog.getByLabel("서비스 이용약관에 동의합니다")).toHaveCount(0);
  await expect(choice(page, "모바일 푸시 알림").getByLabel("동의")).toBeChecked();
  const save = dialog.getByRole("button", { name: "저장하고 계속" });
  await expect(save).toBeDisabled();
  await choice(page, "AI 업무 지원 · 회의 음성 인식").getByLabel("동의").check();
  await save.click();
  await expect(page.getByTestId("sidebar")).toBeVisible();
  expect(await puts(page)).toEqual([saved]);
});

test("a record for another disclosure blocks the workspace; signing out from there reaches sign-in", async ({
  open,
}) => {
  const page = await open(withRecord({ answer: { ...accepted, push_version: "push-2027-03-01-1" } }));
  await expect(page.getByRole("alert")).toHaveText(
    "동의서가 변경되었습니다. 앱을 업데이트하거나 웹을 새로고침해 주세요.",
  );
  await expect(page.getByTestId("sidebar")).toHaveCount(0);
  await page.getByRole("button", { name: "로그아웃" }).click();
  await expect(page.getByRole("heading", { name: "로그인" })).toBeVisible();
  expect(await requests(page, "logout")).toHaveLength(1);
});

test("the page coming back reloads the record: a changed one closes the workspace, a failure leaves it", async ({
  open,
  page: tab,
}) => {
  await tab.clock.install();
  const page = await open(
    withRecord([
      { answer: accepted },
      { error: { code: "network", message: "연결 실패" } },
      { answer: { ...accepted, ai_version: "ai-2027-02-01-1" } },
    ]),
  );
  // the workspace opens on the consent answer; the gateway's "connected" comes with its first event
  // a moment later, and a page coming back while still connecting would ask to reconnect
  await expect(page.getByTestId("sidebar").getByTestId("sidebar-item").first()).toBeVisible();
  const comeBack = () => page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
  await comeBack();
  await expect.poll(async () => (await requests(page, "api_call")).filter((a) => a.path === CONSENT).length).toBe(2);
  // the failed answer comes 5 ms after the request: the page's clock runs past it
  await page.clock.runFor(100);
  await expect(page.getByTestId("sidebar")).toBeVisible();
  await expect(page.getByRole("alert")).toHaveCount(0);
  await comeBack();
  await expect(page.getByText("동의서가 변경되었습니다. 앱을 업데이트하거나 웹을 새로고침해 주세요.")).toBeVisible();
  await expect(page.getByTestId("sidebar")).toHaveCount(0);
});

test("a failed first load offers to load again", async ({ open }) => {
  const page = await open(withRecord([{ error: { code: "network", message: "연결 실패" } }, { answer: accepted }]));
  const dialog = page.getByRole("dialog", { name: "서비스 이용 동의" });
  await expect(dialog.getByRole("alert")).toHaveText("동의 내역을 불러올 수 없습니다. 연결 상태를 확인해 주세요.");
  await dialog.getByRole("button", { name: "다시 불러오기" }).click();
  await expect(page.getByTestId("sidebar")).toBeVisible();
  await expect(dialog).toHaveCount(0);
});

test("from the user menu: the saved choices are shown, cancel drops edits, a change is saved", async ({ open }) => {
  const changed = { ...accepted, push: false, ai: true };
  const page = await open(withRecord({ answer: accepted }, { ...echo(changed), delayMs: 400 }));
  await expect(page.getByTestId("sidebar")).toBeVisible();
  const openFromMenu = async () => {
    await page.getByTestId("user-panel").click();
    await page.getByRole("menu").getByRole("menuitem", { name: "국외 이전 동의 관리" }).click();
  };
  const dialog = page.getByRole("dialog", { name: "개인정보 국외 이전 동의" });
  const push = choice(page, "모바일 푸시 알림");
  const ai = choice(page, "AI 업무 지원 · 회의 음성 인식");

  await openFromMenu();
  await expect(dialog).toBeVisible();
  // the workspace stays behind the dialog
  await expect(page.getByTestId("sidebar")).toBeVisible();
  await expect(push.getByLabel("동의")).toBeChecked();
  await expect(ai.getByLabel("거부")).toBeChecked();
  await push.getByLabel("거부").check();
  await dialog.getByRole("button", { name: "취소" }).click();
  await expect(dialog).toHaveCount(0);

  await openFromMenu();
  await expect(push.getByLabel("동의")).toBeChecked();
  await push.getByLabel("거부").check();
  await ai.getByLabel("동의").check();
  await dialog.getByRole("button", { name: "변경 저장" }).click();
  await expect(dialog.getByRole("button", { name: "저장 중…" })).toBeDisabled();
  await expect(dialog).toHaveCount(0);
  await expect(page.getByTestId("sidebar")).toBeVisible();
  expect(await puts(page)).toEqual([changed]);
});
