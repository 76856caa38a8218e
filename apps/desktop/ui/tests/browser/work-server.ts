// A small stand-in for the server's administration and approval resources: it answers the
// page's api_call requests by method and path, in front of the fake native side, and records
// them in the same log. Routes are plain data, since they are serialised into the page.
import type { Page } from "@playwright/test";
import { ready } from "./fixtures";

export interface Route {
  /** "GET /approvals/settings"; a trailing "*" matches any rest of the path */
  at: string;
  /** answers in turn; the last one repeats; an answer's own delay wins over the route's */
  answers: (({ ok: unknown } | { err: unknown }) & { delayMs?: number })[];
  delayMs?: number;
}

export const ok = (v: unknown) => ({ ok: v });

function installRoutes(routes: Route[]): void {
  type Post = (msg: unknown) => Promise<unknown>;
  type Webkit = { messageHandlers: { qm: { postMessage: Post } } };
  const w = window as unknown as { __fake?: { log: unknown[] } };
  const queues = routes.map((r) => ({ ...r, answers: [...r.answers] }));
  const match = (method: string, path: string) =>
    queues.find((r) => {
      const [m, p] = r.at.split(" ") as [string, string];
      if (m !== method) return false;
      return p.endsWith("*") ? path.startsWith(p.slice(0, -1)) : p === path;
    });
  let real: Webkit | undefined;
  Object.defineProperty(window, "webkit", {
    configurable: true,
    get: () => real,
    set(v: Webkit) {
      const post = v.messageHandlers.qm.postMessage.bind(v.messageHandlers.qm);
      v.messageHandlers.qm.postMessage = (raw: unknown) => {
        const msg = JSON.parse(raw as string) as { cmd: string; args?: { method: string; path: string } };
        const route = msg.cmd === "api_call" && msg.args ? match(msg.args.method, msg.args.path) : undefined;
        if (!route) return post(raw);
        w.__fake?.log.push(JSON.parse(JSON.stringify(msg)));
        const answer = route.answers.length > 1 ? route.answers.shift() : route.answers[0];
        const wait = answer?.delayMs ?? route.delayMs ?? 5;
        return new Promise((resolve) =>
          setTimeout(() => {
            // answered requests are logged too, so a test can wait for a late answer to land
            w.__fake?.log.push({ cmd: "route_answered", args: JSON.parse(JSON.stringify(msg.args)) });
            resolve(answer);
          }, wait),
        );
      };
      real = v;
    },
  });
}

/** Installs the routes (once per page, earlier routes first); call before `open`. */
export async function withRoutes(page: Page, routes: Route[]): Promise<void> {
  await page.addInitScript(installRoutes, routes);
}

/** The snapshot with another permission set for the signed-in user. */
export function readyWith(permissions: number, extra: Record<string, unknown> = {}): unknown {
  const r = ready as unknown as { t: string; d: { me: object } & Record<string, unknown> };
  return { ...r, d: { ...r.d, ...extra, me: { ...r.d.me, permissions } } };
}

/** A permission set from names, as the wire carries it. */
export function perms(...bits: number[]): number {
  return bits.reduce((acc, b) => acc + 2 ** b, 0);
}

export const BIT = {
  ADMINISTRATOR: 0,
  MANAGE_CHANNELS: 1,
  MANAGE_ROLES: 2,
  MANAGE_USERS: 3,
  MANAGE_GROUPS: 6,
  MANAGE_ORG: 7,
  MANAGE_APPS: 8,
  MANAGE_SERVER: 9,
  VIEW_CHANNEL: 10,
  SEND_MESSAGES: 11,
  MANAGE_APPROVAL_FORMS: 18,
  MANAGE_LEAVE: 19,
  CREATE_APPS: 34,
} as const;

export const ME = "0190a1b2-0000-4000-8000-000000000001";
export const JUNHO = "0190a1b2-0000-4000-8000-000000000002";
export const UNIT = "0190a1b2-7000-4000-8000-000000000001";
