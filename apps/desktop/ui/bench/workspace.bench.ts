// Prints how the workspace copes with a channel of 50,000 messages and a member list of
// 15,000: the time from the answer to the first drawn rows, and the longest task and frame
// while scrolling, beside the same message rows drawn unvirtualised in the same page.
import type { Page } from "@playwright/test";
import { cases, expect, ready, test } from "../tests/browser/fixtures";

const MESSAGES = 50_000;
const MEMBERS = 15_000;
const hex = (n: number) => n.toString(16).padStart(12, "0");

const snapshot = structuredClone(ready) as unknown as {
  d: { channels: { id: string }[]; members: Record<string, any>[] };
};
const GEN = snapshot.d.channels[0]!.id;
const person = snapshot.d.members[1]!;
const people = Array.from({ length: MEMBERS }, (_, i) => ({
  ...person,
  online: i % 3 !== 0,
  user: {
    ...person.user,
    id: `0190a1b2-0000-4000-8000-${hex(0x100000 + i)}`,
    username: `user${i}`,
    display_name: `사용자${i}`,
  },
}));
snapshot.d.members = [...snapshot.d.members, ...people];
const base = (cases("list_messages", "newest page")[0]!.answer as Record<string, unknown>[])[1]!;
const t0 = Date.parse("2026-01-01T00:00:00Z");
const messages = Array.from({ length: MESSAGES }, (_, i) => ({
  ...base,
  id: `01973c5e-9000-7000-8000-${hex(i + 16)}`,
  content: i % 7 === 0 ? `메시지 ${i}\n두 번째 줄이 있는 글입니다` : `메시지 ${i}`,
  author:
    i % 5 === 0
      ? { ...(base.author as object), user_id: people[i % MEMBERS]!.user.id, name: `사용자${i % MEMBERS}` }
      : base.author,
  created_at: new Date(t0 + i * 97_000).toISOString(),
}));

/** Records in the page when the list_messages answer arrives and when the first message row is drawn. */
function watch(): void {
  interface Handler {
    postMessage(msg: string): Promise<unknown>;
  }
  const w = window as unknown as {
    webkit: { messageHandlers: { qm: Handler } };
    __answeredAt: number;
    __firstRowAt: number;
    __longTasks: number[];
  };
  const handler = w.webkit.messageHandlers.qm;
  const post = handler.postMessage.bind(handler);
  handler.postMessage = (msg) => {
    const p = post(msg);
    const { cmd } = JSON.parse(msg) as { cmd: string };
    return cmd === "list_messages" ? p.then((r) => ((w.__answeredAt = performance.now()), r)) : p;
  };
  w.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) w.__longTasks.push(e.duration);
  }).observe({ type: "longtask", buffered: true });
  new MutationObserver((_m, obs) => {
    if (document.querySelector('[data-testid="message"]')) {
      w.__firstRowAt = performance.now();
      obs.disconnect();
    }
  }).observe(document, { childList: true, subtree: true });
}

/** Scrolls an element through its whole height; answers the longest long task and frame gap seen. */
async function scrollThrough(page: Page, selector: string, up: boolean): Promise<{ task: number; frame: number }> {
  return page.evaluate(
    async ([sel, upwards]) => {
      const w = window as any;
      w.__longTasks = [];
      const el = document.querySelector(sel) as HTMLElement;
      const frame = () => new Promise<number>((r) => requestAnimationFrame(r));
      let longestFrame = 0;
      let last = await frame();
      for (let i = 0; i < 120; i++) {
        el.scrollTop += (upwards ? -1 : 1) * el.clientHeight * 0.9;
        const now = await frame();
        longestFrame = Math.max(longestFrame, now - last);
        last = now;
      }
      await new Promise((r) => setTimeout(r, 100));
      return { task: Math.max(0, ...(w.__longTasks as number[])), frame: longestFrame };
    },
    [selector, up] as const,
  );
}

/** Draws the same message rows without virtualisation and answers how long that took. */
function unvirtualised(page: Page, count: number): Promise<number> {
  return page.evaluate((n) => {
    const sample = document.querySelector('[data-testid="message"]')!.closest(".vq-list-row")!;
    const list = document.querySelector('[data-testid="message-list"]')!;
    const host = document.createElement("div");
    host.className = "vq-list-body";
    const start = performance.now();
    const html: string[] = [];
    for (let i = 0; i < n; i++) html.push(sample.outerHTML.replace(/메시지 \d+/, `메시지 ${i}`));
    host.innerHTML = html.join("").replace(/transform: [^;"]*;?/g, "");
    for (const row of host.children) (row as HTMLElement).style.position = "static";
    list.append(host);
    // reading the height makes the browser lay the rows out before the clock stops
    if (host.offsetHeight < 0) throw new Error("no layout");
    const took = performance.now() - start;
    host.remove();
    return took;
  }, count);
}

const ms = (n: number) => `${n.toFixed(1)} ms`;

test("workspace with 50,000 messages and 15,000 members", async ({ open }) => {
  const page = await open({
    answers: {
      restore_session: cases("restore_session", "stored session"),
      list_messages: [{ answer: messages, delayMs: 300 }],
    },
    defaults: { send_typing: { ok: null } },
    routes: { [`GET /channels/${GEN}/members`]: { answer: people.map((p) => p.user.id) } },
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", snapshot],
    ],
  });
  await page.addInitScript(watch);
  await page.reload();
  await expect(page.getByText(`메시지 ${MESSAGES - 1}`, { exact: true })).toBeVisible({ timeout: 60_000 });
  const firstRender = await page.evaluate(() => (window as any).__firstRowAt - (window as any).__answeredAt);
  const drawn = await page.getByTestId("message").count();
  const list = await scrollThrough(page, '[data-testid="message-list"]', true);
  const flat = await unvirtualised(page, MESSAGES);

  await page.getByTestId("member-stack").click();
  const panel = page.locator('[data-testid="panel"][data-panel="members"]');
  const opened = Date.now();
  await expect(panel).toContainText(`${MEMBERS}명`, { timeout: 60_000 });
  await expect(panel.getByTestId("member-row").first()).toBeVisible();
  const membersOpen = Date.now() - opened;
  const members = await scrollThrough(page, '[data-testid="panel"] .vq-panel-body', false);

  const lines = [
    `messages: ${MESSAGES}, rows drawn ${drawn}`,
    `  first render after the answer: ${ms(firstRender)} (target < 200 ms)`,
    `  scrolling: longest task ${ms(list.task)} (target <= 50 ms; 0 = none over 50 ms), longest frame ${ms(list.frame)}`,
    `  the same rows unvirtualised: ${ms(flat)}`,
    `members: ${MEMBERS}`,
    `  panel open to first rows: ${ms(membersOpen)}`,
    `  scrolling: longest task ${ms(members.task)}, longest frame ${ms(members.frame)}`,
  ];
  console.log(lines.join("\n"));
});
