// What every browser test stands on: the real build served the way the executable serves it,
// a page with the fake native side fed from the contract fixtures, and a check at the end
// that the page saw no policy violation, script error, unexpected command or server request
// that neither the test nor the contract answers.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { test as base, expect, type Page } from "@playwright/test";
import { serve } from "./serve";
import { fakeBridge, type FakeCase, type FakeConfig, type FakeRequest, type FakeState } from "./fake-bridge";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const UI = path.resolve(HERE, "../..");
const FIXTURES = path.resolve(UI, "../../../tests/fixtures/contract");
const DIST = path.join(UI, "dist");

const readJson = (p: string): any => JSON.parse(fs.readFileSync(p, "utf8"));

/** Named cases of one command's fixture, in the order given. */
export function cases(command: string, ...names: string[]): FakeCase[] {
  const fx = readJson(path.join(FIXTURES, "commands", `${command}.json`)) as { cases: FakeCase[] };
  return names.map((n) => {
    const c = fx.cases.find((x) => x.name === n);
    if (!c) throw new Error(`no fixture case ${command} / ${n}`);
    return c;
  });
}

const prompts = readJson(path.join(UI, "tests/fixtures/visibility-prompts.json")).prompts as Record<
  string,
  Record<string, unknown[]>
>;

/** A sign-in case of the contract fixture, with the visibility prompts the page is to receive on its channel. */
export function prompted(command: string, name: string): FakeCase[] {
  const channel = prompts[command]?.[name];
  if (!channel) throw new Error(`no visibility prompt for ${command} / ${name}`);
  return cases(command, name).map((c) => ({ ...c, channel }));
}

const gateway = (readJson(path.join(FIXTURES, "events", "gateway-event.json")) as { payloads: { t: string }[] })
  .payloads;
export const ready = gateway.find((e) => e.t === "ready")!;
/** The fixture's example of one server event. */
export const event = (t: string) => gateway.find((e) => e.t === t)!;

/** The payloads of a native event's contract fixture (events/<file>.json). */
export const eventPayloads = (file: string): unknown[] =>
  (readJson(path.join(FIXTURES, "events", `${file}.json`)) as { payloads: unknown[] }).payloads;

/** Delivers a native event to the page as the shell does. */
export const emit = (page: Page, event: string, payload: unknown) =>
  page.evaluate(([e, p]) => ((window as any).__qmDeliver as (e: string, p: unknown) => void)(e, p), [
    event,
    payload,
  ] as const);

/** A signed-in start whose user holds every permission, for the views that need a manager. */
export function asManager(opts: { inChannels?: boolean } = {}): Native {
  const r = structuredClone(ready) as unknown as {
    d: { me: { permissions: number }; channels: { kind: string; my_permissions: number }[] };
  };
  r.d.me.permissions = 2 ** 35 - 1;
  // every right in each channel too, as the server grants a manager (channel rights follow them)
  if (opts.inChannels) for (const ch of r.d.channels) if (ch.kind !== "dm") ch.my_permissions = 2 ** 35 - 1;
  return {
    answers: { restore_session: cases("restore_session", "stored session") },
    defaults: { list_messages: { ok: [] } },
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", r],
    ],
  };
}

const DEFAULTS: Record<string, unknown> = {
  "window|is_maximized": { ok: false },
  "window|minimize": { ok: null },
  notification_status: { ok: { platform: "linux", permission: "enabled" } },
  check_update: { ok: null },
  logout: { ok: null },
  list_messages: { ok: [] },
  set_tray_unread: { ok: null },
  client_config: { ok: cases("client_config", "config")[0]!.answer },
};

const requestOf = (c: FakeCase) => `${String(c.args!.method)} ${String(c.args!.path)}`;

/** Where the contract has several answers to a request, the ones a test's user starts from: nobody
 * blocked, no conversation hidden, no call ringing. */
const START = ["nobody blocked", "no hidden direct messages", "no incoming calls"];

/** The contract's answer to every server request it has a case for: the start's case, or else the
 * first case that answers. */
const CONTRACT: Record<string, FakeCase> = Object.fromEntries(
  START.map((n) => cases("api_call", n)[0]!).map((c) => [requestOf(c), c]),
);
for (const c of (readJson(path.join(FIXTURES, "commands", "api_call.json")) as { cases: FakeCase[] }).cases)
  if (c.error === undefined) CONTRACT[requestOf(c)] ??= c;

const ID = /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/g;

/** A request's pattern: each id (or encoded emoji) of its path written as "*". */
const patternOf = (request: string) => request.replace(ID, "*").replace(/\/(?:%[0-9A-F]{2})+(?=\/|$)/g, "/*");

/**
 * A route answering `path` as the contract answers the named case, whose request is the same but
 * for the ids in its path (another channel's members, another section's deletion): the answer
 * names the path's ids where the case's answer names the case's.
 */
export function answeredAs(name: string, path: string): Record<string, FakeCase> {
  const c = cases("api_call", name)[0]!;
  const request = `${String(c.args!.method)} ${path}`;
  if (patternOf(request) !== patternOf(requestOf(c)))
    throw new Error(`${request} is not the request of the contract case ${name} (${requestOf(c)})`);
  const theirs = String(c.args!.path).match(ID) ?? [];
  const ours = path.match(ID) ?? [];
  let answer = JSON.stringify(c.answer ?? null);
  theirs.forEach((id, k) => (answer = answer.replaceAll(id, ours[k]!)));
  return { [request]: { ...c, answer: JSON.parse(answer) } };
}

/** The members of other channels than the general one, as the contract answers the general channel's. */
export const membersOf = (...channels: string[]): Record<string, FakeCase> =>
  Object.assign({}, ...channels.map((id) => answeredAs("channel members as objects", `/channels/${id}/members`)));

/** The server's assistant switched off: its status as the contract answers it, but not enabled. */
export const ASSISTANT_OFF: Record<string, FakeCase> = {
  "GET /ai/status": { answer: { ...(cases("api_call", "assistant status")[0]!.answer as object), enabled: false } },
};

/** The general channel's read mark, which the page sends once its newest message is in view. */
const READ_MARKS: Record<string, FakeCase> = Object.fromEntries(
  cases("api_call", "read mark").map((c) => [requestOf(c), c]),
);

/** The signed-in user has accepted the terms and decided both transfers, so the workspace opens. */
const CONSENT_ACCEPTED: Record<string, FakeCase> = {
  "GET /users/@me/transfer-consent": cases("api_call", "transfer consent")[0]!,
};

export interface Native {
  answers?: Record<string, FakeCase[]>;
  routes?: Record<string, FakeCase | FakeCase[]>;
  defaults?: Record<string, unknown>;
  afterSignIn?: [string, unknown][];
}

/**
 * A signed-in user in the general channel with `messages` (the list's newest page by default),
 * then `extra`, merged answer by answer, default by default and route by route.
 */
export function inChannel(messages: Record<string, unknown>[] | null, ...extra: Native[]): Native {
  const first: Native = {
    answers: {
      restore_session: cases("restore_session", "stored session"),
      list_messages: messages ? [{ answer: messages }] : cases("list_messages", "newest page"),
    },
    defaults: { send_typing: { ok: null } },
    routes: {
      "GET /channels/0190a1b2-1000-4000-8000-0000000000c1/members": cases("api_call", "channel members as objects")[0]!,
      // the other channel of the snapshot, where a test may switch to
      ...membersOf("0190a1b2-1000-4000-8000-0000000000c2"),
    },
  };
  return [first, ...extra].reduce((a, b) => ({
    ...a,
    ...b,
    answers: { ...a.answers, ...b.answers },
    defaults: { ...a.defaults, ...b.defaults },
    routes: { ...a.routes, ...b.routes },
  }));
}

/** Whether the page signs in by itself: its stored session is answered at once, without a question. */
function signsInAtStart(c: FakeConfig): boolean {
  const first = c.answers.restore_session?.[0];
  return !!first && first.error === undefined && first.channel === undefined && !!first.answer;
}

function config(native: Native): FakeConfig {
  if (native.defaults && "api_call" in native.defaults)
    throw new Error("a server request is answered by a route or its contract case, never by a default");
  return {
    answers: {
      build_info: cases("build_info", "without update source"),
      restore_session: cases("restore_session", "no stored session"),
      ...native.answers,
    },
    routes: { ...READ_MARKS, ...CONSENT_ACCEPTED, ...native.routes },
    contract: CONTRACT,
    defaults: { ...DEFAULTS, ...native.defaults },
    afterSignIn: native.afterSignIn ?? [
      ["gateway://status", "connected"],
      ["gateway://event", ready],
    ],
  };
}

/**
 * Waits until the gateway's events after the last sign-in (its "connected", its first snapshot)
 * have reached the page and been drawn: the workspace shows before they arrive.
 */
async function live(page: Page): Promise<void> {
  await expect
    .poll(() => page.evaluate(() => (window as unknown as { __fake: FakeState }).__fake.live), {
      message: "the gateway's first events to reach the page",
    })
    .toBe(true);
}

/** The arguments of every request of one command, in order. */
export async function requests(page: Page, cmd: string): Promise<Record<string, unknown>[]> {
  const log = await page.evaluate(() => (window as any).__fake.log as FakeRequest[]);
  return log.filter((r) => r.cmd === cmd).map((r) => r.args ?? {});
}

/** Arguments with any callback channel written as "channel", since its id is the page's choice. */
export const withoutChannel = (args: Record<string, unknown> | undefined) =>
  Object.fromEntries(
    Object.entries(args ?? {}).map(([k, v]) => [k, v && typeof v === "object" && "__channel" in v ? "channel" : v]),
  );

export const test = base.extend<{ open: (native: Native, clock?: boolean) => Promise<Page> }, { site: string }>({
  site: [
    // eslint-disable-next-line no-empty-pattern
    async ({}, use) => {
      if (!fs.existsSync(path.join(DIST, "index.html")))
        throw new Error(`no build in ${DIST}: run "npm run build" first`);
      const server = await serve(DIST);
      const address = server.address();
      if (!address || typeof address === "string") throw new Error("the test server has no port");
      await use(`http://127.0.0.1:${address.port}`);
      server.close();
    },
    { scope: "worker" },
  ],
  open: async ({ page, site }, use) => {
    const consoleErrors: string[] = [];
    page.on("console", (m) => {
      if (m.type() === "error") consoleErrors.push(m.text());
    });
    const opened = { page: false };
    await use(async (native, clock = false) => {
      // with the page clock, the test moves time on itself: no scenario waits on real timers
      if (clock) await page.clock.install();
      const fake = config(native);
      await page.addInitScript(fakeBridge, fake);
      await page.goto(site + "/", { timeout: 10_000 });
      opened.page = true;
      // a test starts from a settled workspace, not from one whose gateway is still connecting
      if (signsInAtStart(fake)) await live(page);
      return page;
    });
    // a test whose page never opened (its setup refused) has no page to check
    if (!opened.page) return;
    const problems = await page.evaluate(() => (window as any).__fake.problems as string[]);
    expect([...problems, ...consoleErrors], "page problems").toEqual([]);
  },
});

export { expect };
