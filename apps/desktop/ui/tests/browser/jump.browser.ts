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

test("a quote of an old message loads around it; scrolling down loads newer pages; the button goes back to the newest", async ({
  open,
}) => {
  // the channel has a thousand messages, all read; its newest one quotes the 500th
  const snapshot = structuredClone(ready) as unknown as { d: { reads: Record<string, unknown>[] } };
  snapshot.d.reads = snapshot.d.reads.map((r) =>
    r.channel_id === GEN ? { ...r, last_read_id: id(1000), last_message_id: id(1000), unread_count: 0 } : r,
  );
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
      defaults: { api_call: { ok: null } },
      afterSignIn: [
        ["gateway://status", "connected"],
        ["gateway://event", snapshot],
      ],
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
  const only = (p: Record<string, unknown>) => ({ before: p.before, after: p.after, around: p.around });
  expect(asked.map(only)).toEqual([
    { before: null, after: null, around: null },
    { before: null, after: null, around: id(500) },
    { before: null, after: id(524), around: null },
    { before: null, after: null, around: null },
  ]);
});
