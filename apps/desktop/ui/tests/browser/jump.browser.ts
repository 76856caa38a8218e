// Jumping to an old message in a long channel: the list shows the part of the history around
// it, grows downwards as the user scrolls, and goes back to the newest messages on request.
import { cases, expect, inChannel, ready, requests, test } from "./fixtures";

const GEN = "0190a1b2-1000-4000-8000-0000000000c1";
const base = (cases("list_messages", "newest page")[0]!.answer as Record<string, unknown>[])[1]!;
const id = (n: number) => `01973c5e-9000-7000-8000-${n.toString(16).padStart(12, "0")}`;
const message = (n: number, fields: Record<string, unknown> = {}) => ({
  ...base,
  id: id(n),
  content: `글 ${n}`,
  created_at: new Date(Date.UTC(2026, 5, 1) + n * 60_000).toISOString(),
  ...fields,
});
const run = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => message(from + i));

/** The channel has a thousand messages, all read. */
function snapshotAt1000() {
  const snapshot = structuredClone(ready) as unknown as {
    d: { reads: Record<string, unknown>[]; me: { permissions: number } };
  };
  snapshot.d.reads = snapshot.d.reads.map((r) =>
    r.channel_id === GEN ? { ...r, last_read_id: id(1000), last_message_id: id(1000), unread_count: 0 } : r,
  );
  return snapshot;
}
const signedIn = (snapshot: unknown): [string, unknown][] => [
  ["gateway://status", "connected"],
  ["gateway://event", snapshot],
];
const only = (p: Record<string, unknown>) => ({ before: p.before, after: p.after, around: p.around });

test("a quote of an old message loads around it; scrolling down loads newer pages; the button goes back to the newest", async ({
  open,
}) => {
  // the newest message quotes the 500th
  const quoting = message(1000, {
    reply_to: id(500),
    reply_preview: { author_id: null, author_name: "박준호", excerpt: "글 500", thread_id: null },
  });
  const newest = [...run(951, 999), quoting];
  const page = await open(
    inChannel(null, {
      answers: {
        list_messages: [
          { answer: newest },
          { answer: run(475, 524) },
          { answer: run(525, 574), delayMs: 200 },
          { answer: newest },
        ],
      },
      afterSignIn: signedIn(snapshotAt1000()),
    }),
  );
  const list = page.getByTestId("message-list");
  const row = (n: number) => list.locator(`[data-testid="message"][data-message-id="${id(n)}"]`);
  const latest = page.getByRole("button", { name: "최신 메시지로 이동" });
  await expect(row(1000)).toBeVisible();
  await expect(latest).toHaveCount(0);

  await row(1000).getByTestId("reply-quote").click();
  await expect(row(500)).toHaveClass(/flash/);
  await expect(row(500)).toBeInViewport();
  await expect(row(1000)).toHaveCount(0);
  // the list is not the channel's newest part: the way back is offered even at its bottom
  await expect(latest).toBeVisible();

  await list.evaluate((el) => (el.scrollTop = el.scrollHeight));
  await expect(row(525)).toBeAttached();
  await expect(row(524)).toBeInViewport();
  await expect(latest).toBeVisible();

  await latest.click();
  await expect(row(1000)).toBeInViewport();
  await expect(row(524)).toHaveCount(0);
  await expect(latest).toHaveCount(0);

  const asked = await requests(page, "list_messages");
  expect(asked.map(only)).toEqual([
    { before: null, after: null, around: null },
    { before: null, after: null, around: id(500) },
    { before: null, after: id(524), around: null },
    { before: null, after: null, around: null },
  ]);
});

test("a task's source opens the old message around it; a source that is gone is not found and changes nothing", async ({
  open,
}) => {
  const snapshot = snapshotAt1000();
  snapshot.d.me.permissions = 2 ** 35 - 1;
  const task = (n: number, title: string) => ({
    id: `0190a1b2-8000-4000-8000-00000000000${n}`,
    title,
    notes: "",
    status: "inbox",
    contexts: [],
    project_id: null,
    due_date: null,
    waiting_for: null,
    channel_id: GEN,
    message_id: id(n === 1 ? 500 : 600),
    created_at: "2026-06-01T09:00:00Z",
    updated_at: "2026-06-01T09:00:00Z",
    completed_at: null,
  });
  const page = await open(
    inChannel(null, {
      answers: {
        list_messages: [
          { answer: run(951, 1000) },
          { answer: run(475, 524) },
          { answer: run(575, 624).filter((m) => m.id !== id(600)) },
        ],
      },
      routes: {
        "GET /gtd": [
          { answer: { tasks: [task(1, "견적서 보내기"), task(2, "회의록 정리")], projects: [], last_review_at: null } },
        ],
      },
      afterSignIn: signedIn(snapshot),
    }),
  );
  const list = page.getByTestId("message-list");
  const row = (n: number) => list.locator(`[data-testid="message"][data-message-id="${id(n)}"]`);
  const source = (title: string) =>
    page.getByTestId("task").filter({ hasText: title }).getByRole("button", { name: "#일반" });
  await expect(row(1000)).toBeVisible();

  await page.getByTestId("nav-entry").filter({ hasText: "할 일" }).click();
  await source("견적서 보내기").click();
  await expect(row(500)).toHaveClass(/flash/);
  await expect(row(500)).toBeInViewport();
  await expect(page.getByRole("button", { name: "최신 메시지로 이동" })).toBeVisible();

  await page.getByTestId("nav-entry").filter({ hasText: "할 일" }).click();
  await source("회의록 정리").click();
  await expect.poll(async () => (await requests(page, "list_messages")).length).toBe(3);
  // the list the user had stays, with nothing flashing in it
  await expect(row(475)).toBeAttached();
  await expect(list.locator(".flash")).toHaveCount(0);
  await expect(list.getByText("글 599", { exact: true })).toHaveCount(0);
  expect((await requests(page, "list_messages")).map(only)).toEqual([
    { before: null, after: null, around: null },
    { before: null, after: null, around: id(500) },
    { before: null, after: null, around: id(600) },
  ]);
});
