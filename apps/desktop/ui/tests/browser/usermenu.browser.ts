// The user menu of the sidebar footer and the profile panel it opens, in the browser.
import type { Page } from "@playwright/test";
import { asManager, emit, expect, ready, requests, test } from "./fixtures";

const ME = "0190a1b2-0000-4000-8000-000000000001";
const me = ((ready as any).d.members as any[]).find((m) => m.user.id === ME);
const base = asManager();
const withProfile = (profile: Record<string, unknown>) => ({ ...me, profile: { ...me.profile, ...profile } });

const menuItem = async (page: Page, name: string | RegExp, role: "menuitem" | "menuitemcheckbox" = "menuitem") => {
  await page.getByTestId("user-panel").click();
  return page.getByRole("menu").getByRole(role, { name });
};

const writes = async (page: Page) =>
  (await requests(page, "api_call"))
    .filter((a) => a.method !== "GET" && String(a.path).startsWith("/users/@me/"))
    .map((a) => [a.method, a.path, a.body]);

test("pausing, the schedule and appearing offline send the presence fields and show the answer", async ({ open }) => {
  const later = "2099-01-01T00:00:00.000Z";
  const page = await open({
    ...base,
    routes: {
      "PATCH /users/@me/presence": [
        { answer: withProfile({ dnd_until: later }) },
        { answer: withProfile({ dnd_until: later, dnd_schedule: { start: "22:00", end: "08:00" } }) },
        { answer: withProfile({ dnd_until: null, dnd_schedule: { start: "22:00", end: "08:00" } }) },
      ],
      "PUT /users/@me/visibility": [{ answer: null }],
    },
  });
  await expect(page.getByTestId("user-presence")).toHaveText("활성");

  await (await menuItem(page, "1시간")).click();
  await expect(page.getByTestId("user-presence")).toHaveText("알림 일시 중지됨");

  await (await menuItem(page, "방해 금지 시간 설정…")).click();
  const schedule = page.getByRole("dialog", { name: "방해 금지 시간" });
  await schedule.getByLabel("매일 방해 금지 시간 사용").check();
  await expect(schedule.getByLabel("시작")).toHaveValue("22:00");
  await schedule.getByRole("button", { name: "저장" }).click();
  await expect(schedule).toHaveCount(0);

  // the menu now names the schedule and offers to resume
  await (await menuItem(page, "알림 다시 받기")).click();
  await expect(page.getByTestId("user-presence")).toHaveText("활성");
  await page.getByTestId("user-panel").click();
  await expect(page.getByRole("menuitem", { name: "방해 금지 시간 22:00–08:00" })).toBeVisible();
  await page.getByRole("menuitem", { name: "오프라인으로 표시" }).click();
  await expect(page.getByTestId("user-presence")).toHaveText("오프라인으로 표시 중");
  await page.getByTestId("user-panel").click();
  await expect(page.getByRole("menuitem", { name: "나를 자리 비움으로 설정" })).toBeDisabled();
  await expect(page.getByRole("menuitem", { name: "오프라인 표시 해제" })).toBeVisible();

  const sent = await writes(page);
  expect(sent).toHaveLength(4);
  expect(sent[0]![0]).toBe("PATCH");
  expect(Date.parse((sent[0]![2] as { dnd_until: string }).dnd_until)).toBeGreaterThan(Date.now() + 50 * 60_000);
  expect(sent.slice(1)).toEqual([
    ["PATCH", "/users/@me/presence", { dnd_schedule: { start: "22:00", end: "08:00" } }],
    ["PATCH", "/users/@me/presence", { dnd_until: null }],
    ["PUT", "/users/@me/visibility", { invisible: true }],
  ]);
});

test("a custom pause in the past is refused before anything is sent", async ({ open }) => {
  const page = await open(base);
  await (await menuItem(page, "직접 지정…")).click();
  const dialog = page.getByRole("dialog", { name: "언제까지 알림을 멈출까요?" });
  await dialog.getByLabel("멈출 시각").fill("2001-01-01T09:00");
  await dialog.getByRole("button", { name: "저장" }).click();
  await expect(dialog.getByRole("alert")).toHaveText("지금 이후의 시각을 선택하세요.");
  expect(await writes(page)).toEqual([]);
});

test("the update items: the automatic choice is kept and a check that finds nothing says so", async ({ open }) => {
  const page = await open(base);
  const auto = await menuItem(page, "앱 실행 시 자동 업데이트", "menuitemcheckbox");
  await expect(auto).toHaveAttribute("aria-checked", "true");
  await auto.click();
  expect(await page.evaluate(() => localStorage.getItem("vq.updates.auto"))).toBe("off");
  await expect(await menuItem(page, "앱 실행 시 자동 업데이트", "menuitemcheckbox")).toHaveAttribute(
    "aria-checked",
    "false",
  );
  await page.getByRole("menuitem", { name: "업데이트 확인 · 버전 1.7.0" }).click();
  await expect(page.getByRole("status").filter({ hasText: "최신 버전입니다 (1.7.0)" })).toBeVisible();
  expect(await requests(page, "check_update")).not.toHaveLength(0);
});

test("the consent item raises the reload event; the other items open their dialogs", async ({ open }) => {
  const page = await open(base);
  await page.evaluate(() => {
    const w = window as unknown as { __raised: number };
    w.__raised = 0;
    window.addEventListener("vq-transfer-settings", () => (w.__raised += 1));
  });
  await (await menuItem(page, "국외 이전 동의 관리")).click();
  expect(await page.evaluate(() => (window as any).__raised)).toBe(1);
  // the reload opens the consent dialog over the workspace
  const consent = page.getByRole("dialog", { name: "개인정보 국외 이전 동의" });
  await consent.getByRole("button", { name: "취소" }).click();
  await expect(consent).toHaveCount(0);
  await (await menuItem(page, "음성 · 영상 설정…")).click();
  await expect(page.getByRole("dialog", { name: "음성 · 영상 설정" })).toBeVisible();
});

test("the profile panel links sanitised contacts through the opener and leaves a bad one plain", async ({ open }) => {
  const page = await open({ ...base, defaults: { ...base.defaults, "opener|open_url": { ok: null } } });
  await expect(page.getByTestId("user-presence")).toHaveText("활성");
  await emit(page, "gateway://event", {
    t: "member_upsert",
    d: withProfile({ phone: "02-123-4567", mobile: "010 9999 8888?x", email: "minji@example.com" }),
  });
  await (await menuItem(page, "프로필 보기")).click();
  const panel = page.locator('[data-panel="profile"]');
  // the same profile the people views open
  await expect(page.getByRole("dialog", { name: "김민지 프로필" })).toHaveAttribute("data-user-id", me.user.id);
  await expect(panel.getByTestId("profile-presence")).toHaveText(/^온라인/);
  await panel.getByRole("link", { name: "02-123-4567" }).click();
  await panel.getByRole("link", { name: "minji@example.com" }).click();
  await expect(panel.getByRole("link", { name: /010/ })).toHaveCount(0);
  await expect(panel).toContainText("010 9999 8888?x");
  await expect(panel).toContainText("현지 시각");
  expect(await requests(page, "opener|open_url")).toEqual([
    { url: "tel:021234567" },
    { url: "mailto:minji@example.com" },
  ]);
});

test("the photo in use is reopened for cropping, or deleted on saving", async ({ open }) => {
  const dot =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
  const withPhoto = { ...me, user: { ...me.user, avatar_url: dot } };
  const page = await open({ ...base, routes: { "PATCH /users/@me/profile": [{ answer: withPhoto }, { answer: me }] } });
  await expect(page.getByTestId("user-presence")).toHaveText("활성");
  await emit(page, "gateway://event", { t: "member_upsert", d: withPhoto });

  await (await menuItem(page, "프로필 편집…")).click();
  const dialog = page.getByRole("dialog", { name: "프로필 편집" });
  await dialog.getByRole("button", { name: "사진 편집" }).click();
  await expect(dialog.getByTestId("photo-crop")).toBeVisible();
  await expect(dialog.getByLabel("프로필 사진 URL")).toHaveCount(0);
  await dialog.getByRole("button", { name: "저장" }).click();
  await expect(dialog).toHaveCount(0);

  await (await menuItem(page, "프로필 편집…")).click();
  await dialog.getByRole("button", { name: "사진 삭제" }).click();
  await expect(dialog.getByRole("status")).toContainText("저장하면 사진이 삭제됩니다.");
  await dialog.getByRole("button", { name: "저장" }).click();
  await expect(dialog).toHaveCount(0);

  const sent = (await requests(page, "api_call")).filter((a) => a.path === "/users/@me/profile");
  expect(String((sent[0]!.body as { avatar?: string }).avatar)).toMatch(/^data:image\/jpeg;base64,/);
  expect(sent[0]!.body).not.toHaveProperty("avatar_url");
  expect(sent[1]!.body).toEqual({ avatar_url: "" });
});

test("at the window's smallest size the whole menu shows inside the window, nothing to scroll to", async ({ open }) => {
  const page = await open(base);
  await page.setViewportSize({ width: 940, height: 600 });
  await page.getByTestId("user-panel").click();
  const items = page.getByRole("menu").locator("[role=menuitem], [role=menuitemcheckbox]");
  await expect(items.filter({ hasText: "워크스페이스 관리" })).toHaveCount(1);
  // each item is where the window shows it: inside the window, and the topmost thing at its middle
  const hidden = await items.evaluateAll((all) =>
    all
      .filter((item) => {
        const r = item.getBoundingClientRect();
        const inside = r.top >= 0 && r.left >= 0 && r.bottom <= window.innerHeight && r.right <= window.innerWidth;
        const atMiddle = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return !inside || !atMiddle || !item.contains(atMiddle);
      })
      .map((item) => item.textContent),
  );
  expect(hidden).toEqual([]);
});
