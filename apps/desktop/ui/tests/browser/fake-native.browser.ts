// The fake native side itself: a server request is answered by the test's route, else by its
// contract case, and one that neither answers fails the test with a problem naming it.
import type { Page } from "@playwright/test";
import { cases, expect, test } from "./fixtures";

/** Asks the fake for one server request the way the page's transport does, and returns its reply. */
const ask = (page: Page, method: string, path: string) =>
  page.evaluate(
    ([method, path]) =>
      (
        window as unknown as { webkit: { messageHandlers: { qm: { postMessage(m: string): Promise<unknown> } } } }
      ).webkit.messageHandlers.qm.postMessage(
        JSON.stringify({ cmd: "api_call", args: { method, path, query: null, body: null } }),
      ),
    [method, path] as const,
  );

/** Takes the problems the fake noted so far, so the test's own end check sees only later ones. */
const takeProblems = (page: Page) =>
  page.evaluate(() => (window as unknown as { __fake: { problems: string[] } }).__fake.problems.splice(0));

test("a server request is answered by the test's route first, then by its contract case", async ({ open }) => {
  const [unread, hidden] = cases("api_call", "notice unread count", "no hidden direct messages");
  const page = await open({ routes: { "GET /version": { answer: { min_app_version: "9.0.0" } } } });
  await expect(page.getByRole("heading", { name: "로그인" })).toBeVisible();
  expect(await ask(page, "GET", "/version")).toEqual({ ok: { min_app_version: "9.0.0" } });
  expect(await ask(page, "GET", String(unread!.args!.path))).toEqual({ ok: unread!.answer });
  // of several cases, the one a test's user starts from (nothing hidden) rather than the first
  expect(await ask(page, "GET", String(hidden!.args!.path))).toEqual({ ok: {} });
  expect(await takeProblems(page)).toEqual([]);
});

test("a server request that neither a route nor a contract case answers is a problem naming it", async ({ open }) => {
  const page = await open({});
  await expect(page.getByRole("heading", { name: "로그인" })).toBeVisible();
  const reply = await ask(page, "DELETE", "/nowhere/0190a1b2-0000-4000-8000-000000000001");
  expect(reply).toEqual({
    err: { code: "network", message: "no fake answer for DELETE /nowhere/0190a1b2-0000-4000-8000-000000000001" },
  });
  expect(await takeProblems(page)).toEqual([
    "unexpected request DELETE /nowhere/0190a1b2-0000-4000-8000-000000000001: neither a route of the test nor a contract case answers it",
  ]);
});

test("a default answer for every server request is refused", async ({ open }) => {
  await expect(open({ defaults: { api_call: { ok: null } } })).rejects.toThrow(
    "a server request is answered by a route or its contract case, never by a default",
  );
});
