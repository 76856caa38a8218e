// Injected before the page's scripts: plays the native side of the bridge from contract
// fixture cases, and records every request and every security-policy violation. The function
// is serialised into the page, so it uses nothing from outside its own body.

export interface FakeCase {
  name?: string;
  args?: Record<string, unknown>;
  channel?: unknown[];
  answer?: unknown;
  answerBytes?: string;
  error?: unknown;
  delayMs?: number;
}

export interface FakeConfig {
  answers: Record<string, FakeCase[]>;
  /** Server requests answered by method and path ("GET /channels/…/members"), before the api_call
   * queue: one case answers every time, a list is taken in order (its last case stays). */
  routes: Record<string, FakeCase | FakeCase[]>;
  /** The contract's answer to each server request it has a case for ("GET /version"), for a
   * request that neither a route nor the api_call queue answers; any other request is a problem. */
  contract: Record<string, FakeCase>;
  /** Answers of the other commands, every time; never of a server request. */
  defaults: Record<string, unknown>;
  afterSignIn: [string, unknown][];
}

export interface FakeRequest {
  cmd: string;
  args?: Record<string, unknown>;
}

/** What the fake keeps in the page as `window.__fake`. */
export interface FakeState {
  log: FakeRequest[];
  problems: string[];
  /** The gateway's events after the last sign-in (its status, its first snapshot) have reached the page. */
  live: boolean;
}

export function fakeBridge(config: FakeConfig): void {
  const log: FakeRequest[] = [];
  const problems: string[] = [];
  const w = window as unknown as {
    __fake: FakeState;
    __qmDeliver?: (event: string, payload: unknown) => void;
    webkit?: unknown;
  };
  const fake: FakeState = { log, problems, live: false };
  w.__fake = fake;
  const queues: Record<string, FakeCase[]> = {};
  for (const [cmd, cases] of Object.entries(config.answers)) queues[cmd] = [...cases];
  const defaults = config.defaults;
  let pendingVisibility: (() => void) | null = null;
  const deliver = (event: string, payload: unknown) =>
    setTimeout(() => {
      if (w.__qmDeliver) w.__qmDeliver(event, payload);
    }, 0);

  function replyOf(c: FakeCase) {
    if (c.error !== undefined) return { err: c.error };
    if (c.answerBytes !== undefined) return { bytes: c.answerBytes };
    return { ok: c.answer === undefined ? null : c.answer };
  }

  function signedIn(reply: { ok?: unknown }) {
    if (reply.ok && typeof reply.ok === "object" && "server_url" in reply.ok) {
      fake.live = false;
      setTimeout(() => {
        for (const [event, payload] of config.afterSignIn) deliver(event, payload);
        // queued after the deliveries: the page has taken each of them (its listeners run as an
        // event is handed over, and its store's renders are synchronous) by the time this runs
        setTimeout(() => (fake.live = true), 0);
      }, 30);
    }
    return reply;
  }

  w.webkit = {
    messageHandlers: {
      qm: {
        postMessage(text: string) {
          // the page's transport sends each request as one JSON text, as to the native side
          const msg = JSON.parse(text) as FakeRequest;
          // raw chunks are logged by their size: copying a megabyte key by key would take seconds
          const raw = (msg as { bytes?: string }).bytes;
          const logged = raw ? { ...msg, bytes: { length: raw.length } } : msg;
          log.push(JSON.parse(JSON.stringify(logged)));
          if (msg.cmd === "choose_login_visibility") {
            const resume = pendingVisibility;
            pendingVisibility = null;
            if (resume) setTimeout(resume, 10);
            return Promise.resolve({ ok: null });
          }
          const request =
            msg.cmd === "api_call" && msg.args ? `${String(msg.args.method)} ${String(msg.args.path)}` : undefined;
          const route = request === undefined ? undefined : config.routes[request];
          const q = route === undefined ? queues[msg.cmd] : Array.isArray(route) ? route : [route];
          const c =
            (q && (q.length > 1 ? q.shift() : q[0])) ?? (request === undefined ? undefined : config.contract[request]);
          if (!c) {
            if (request !== undefined) {
              problems.push(
                `unexpected request ${request}: neither a route of the test nor a contract case answers it`,
              );
              return Promise.resolve({ err: { code: "network", message: `no fake answer for ${request}` } });
            }
            if (msg.cmd in defaults) return Promise.resolve(defaults[msg.cmd]);
            problems.push(`unexpected command ${msg.cmd}`);
            return Promise.resolve({ err: `no fake answer for ${msg.cmd}` });
          }
          const channel = msg.args
            ? (Object.values(msg.args).find((v) => v && typeof v === "object" && "__channel" in v) as
                { __channel: number } | undefined)
            : undefined;
          if (c.channel && channel) {
            // like the native side: ask on the channel, answer once the user chose
            const messages = c.channel;
            return new Promise((resolve) => {
              pendingVisibility = () => resolve(signedIn(replyOf(c)));
              for (const m of messages) deliver("ipc://channel", { id: channel.__channel, message: m });
            });
          }
          return new Promise((resolve) => setTimeout(() => resolve(signedIn(replyOf(c))), c.delayMs ?? 5));
        },
      },
    },
  };
  document.addEventListener("securitypolicyviolation", (e) =>
    problems.push(`policy violation: ${e.violatedDirective} ${e.blockedURI}`),
  );
  window.addEventListener("error", (e) => problems.push(`page error: ${e.message}`));
  window.addEventListener("unhandledrejection", (e) =>
    problems.push(`unhandled rejection: ${String(e.reason?.message ?? e.reason)}`),
  );
}
