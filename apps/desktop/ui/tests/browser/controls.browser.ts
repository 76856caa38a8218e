// The shared dialogs and menus in the browser: Tab stays inside a dialog, Escape closes the
// innermost popup only, and the focus goes back to the control that opened it.
import type { Page } from "@playwright/test";
import { cases, expect, inChannel, test } from "./fixtures";
import { BIT, perms, readyWith, withRoutes, ok, type Route } from "./work-server";

const EMPLOYMENT: Route = {
  at: "GET /admin/employment",
  answers: [ok(cases("api_call", "employment list")[0]!.answer)],
};

const manager = {
  answers: { restore_session: cases("restore_session", "stored session") },
  afterSignIn: [
    ["gateway://status", "connected"],
    ["gateway://event", readyWith(perms(BIT.MANAGE_USERS))],
  ] as [string, unknown][],
};

/** Whether the focused element sits inside the dialog. */
const focusInside = (page: Page, name: string) =>
  page.evaluate((n) => {
    const dialogs = [...document.querySelectorAll("[role=dialog]")];
    const box = dialogs.find((d) => {
      const by = d.getAttribute("aria-labelledby");
      return (by ? document.getElementById(by)?.textContent : d.getAttribute("aria-label")) === n;
    });
    return !!box && !!document.activeElement && box.contains(document.activeElement);
  }, name);

test("a dialog over a dialog keeps Tab inside, closes alone on Escape and gives the focus back", async ({
  open,
  page,
}) => {
  await withRoutes(page, [EMPLOYMENT]);
  await open(manager);
  await page.getByTestId("user-panel").click();
  await page.getByRole("menuitem", { name: "워크스페이스 관리" }).click();
  const admin = page.getByRole("dialog", { name: "워크스페이스 관리" });
  const hire = admin.getByRole("button", { name: "+ 입사 등록" });
  await hire.click();
  const form = page.getByRole("dialog", { name: "입사 등록" });
  // named by the heading it shows
  await expect(form.getByRole("heading", { name: "입사 등록" })).toBeVisible();
  await expect(form).toHaveAttribute("aria-labelledby", /.+/);

  // backwards from the first control goes round to the last one, forwards from there to the first
  const close = form.locator(".qw-dialog-head").getByRole("button", { name: "닫기" });
  await close.focus();
  await page.keyboard.press("Shift+Tab");
  expect(await focusInside(page, "입사 등록")).toBe(true);
  await expect(close).not.toBeFocused();
  await page.keyboard.press("Tab");
  await expect(close).toBeFocused();
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press("Tab");
    expect(await focusInside(page, "입사 등록")).toBe(true);
  }

  await page.keyboard.press("Escape");
  await expect(form).toHaveCount(0);
  await expect(admin).toBeVisible();
  await expect(hire).toBeFocused();
});

test("a dialog whose focused control went away still takes Tab and Escape", async ({ open, page }) => {
  await withRoutes(page, [EMPLOYMENT]);
  await open(manager);
  await page.getByTestId("user-panel").click();
  await page.getByRole("menuitem", { name: "워크스페이스 관리" }).click();
  const admin = page.getByRole("dialog", { name: "워크스페이스 관리" });
  await admin.getByRole("button", { name: "+ 입사 등록" }).click();
  const form = page.getByRole("dialog", { name: "입사 등록" });
  await expect(form).toBeVisible();
  // the focused control is removed, as a button the dialog replaces after a press is
  const dropped = () =>
    page.evaluate(() => {
      const gone = document.activeElement;
      gone?.remove();
      return document.activeElement === document.body;
    });
  await form.locator(".qw-dialog-head").getByRole("button", { name: "닫기" }).focus();
  expect(await dropped()).toBe(true);
  await page.keyboard.press("Tab");
  expect(await focusInside(page, "입사 등록")).toBe(true);
  expect(await dropped()).toBe(true);
  // only the innermost dialog closes
  await page.keyboard.press("Escape");
  await expect(form).toHaveCount(0);
  await expect(admin).toBeVisible();
});

test("a menu moves with the arrow keys, closes on Escape, and its button gets the focus back", async ({ open }) => {
  const page = await open(inChannel(null));
  const button = page.getByTestId("channel-header").getByTestId("channel-menu");
  await button.click();
  const items = page.getByRole("menu").getByRole("menuitem");
  await expect(items.first()).toBeFocused();
  await page.keyboard.press("ArrowDown");
  await expect(items.nth(1)).toBeFocused();
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("ArrowUp");
  await expect(items.last()).toBeFocused();
  await page.keyboard.press("Escape");
  await expect(page.getByRole("menu")).toHaveCount(0);
  await expect(button).toBeFocused();

  // a dialog opened from one of its items gives the focus back to the menu's button
  await button.click();
  await page.getByRole("menu").getByRole("menuitem", { name: "섹션으로 이동" }).click();
  const dialog = page.getByRole("dialog", { name: "섹션으로 이동" });
  await expect(dialog).toBeVisible();
  expect(await focusInside(page, "섹션으로 이동")).toBe(true);
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  await expect(button).toBeFocused();
});

test("a menu in place takes the same keys: headings are skipped, Escape closes it and its button gets the focus back", async ({
  open,
}) => {
  const page = await open(inChannel(null));
  const button = page.getByTestId("user-panel");
  await button.click();
  const menu = page.getByRole("menu");
  const items = menu.getByRole("menuitem").or(menu.getByRole("menuitemcheckbox"));
  await expect(items.first()).toBeFocused();
  await page.keyboard.press("ArrowUp");
  await expect(items.last()).toBeFocused();
  // from the last item down goes round to the first, past the headings between them
  await page.keyboard.press("ArrowDown");
  await expect(items.first()).toBeFocused();
  await page.keyboard.press("Escape");
  await expect(menu).toHaveCount(0);
  await expect(button).toBeFocused();
});

test("a menu at a point closes on a press outside it; its button opens it again", async ({ open }) => {
  const page = await open(inChannel(null));
  const button = page.getByTestId("channel-header").getByTestId("channel-menu");
  await button.click();
  await expect(page.getByRole("menu")).toBeVisible();
  await page.locator(".vq-composer textarea").first().click();
  await expect(page.getByRole("menu")).toHaveCount(0);
  await button.click();
  await expect(page.getByRole("menu").getByRole("menuitem").first()).toBeFocused();
});
