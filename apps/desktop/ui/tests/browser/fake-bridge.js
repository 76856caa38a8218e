// Injected before the page's scripts: plays the native side of the bridge from contract
// fixture cases, and records every request and every security-policy violation.
export function fakeBridge(config) {
  const log = [];
  const problems = [];
  window.__fake = { log, problems };
  const queues = {};
  for (const [cmd, cases] of Object.entries(config.answers)) queues[cmd] = [...cases];
  const defaults = config.defaults;
  let pendingVisibility = null;
  const deliver = (event, payload) => setTimeout(() => window.__qmDeliver && window.__qmDeliver(event, payload), 0);

  function replyOf(c) {
    if (c.error !== undefined) return { err: c.error };
    if (c.answerBytes !== undefined) return { bytes: c.answerBytes };
    return { ok: c.answer === undefined ? null : c.answer };
  }

  function signedIn(reply) {
    if (reply.ok && typeof reply.ok === "object" && reply.ok.server_url) {
      setTimeout(() => {
        for (const [event, payload] of config.afterSignIn) deliver(event, payload);
      }, 30);
    }
    return reply;
  }

  window.webkit = {
    messageHandlers: {
      qm: {
        postMessage(msg) {
          log.push(JSON.parse(JSON.stringify(msg)));
          if (msg.cmd === "choose_login_visibility") {
            const resume = pendingVisibility;
            pendingVisibility = null;
            if (resume) setTimeout(resume, 10);
            return Promise.resolve({ ok: null });
          }
          const q = queues[msg.cmd];
          const c = q && (q.length > 1 ? q.shift() : q[0]);
          if (!c) {
            if (msg.cmd in defaults) return Promise.resolve(defaults[msg.cmd]);
            problems.push(`unexpected command ${msg.cmd}`);
            return Promise.resolve({ err: `no fake answer for ${msg.cmd}` });
          }
          const channel = msg.args && Object.values(msg.args).find((v) => v && typeof v === "object" && "__channel" in v);
          if (c.channel && channel) {
            // like the native side: ask on the channel, answer once the user chose
            return new Promise((resolve) => {
              pendingVisibility = () => resolve(signedIn(replyOf(c)));
              for (const m of c.channel) deliver("ipc://channel", { id: channel.__channel, message: m });
            });
          }
          return new Promise((resolve) => setTimeout(() => resolve(signedIn(replyOf(c))), c.delayMs ?? 5));
        },
      },
    },
  };
  document.addEventListener("securitypolicyviolation", (e) => problems.push(`policy violation: ${e.violatedDirective} ${e.blockedURI}`));
  window.addEventListener("error", (e) => problems.push(`page error: ${e.message}`));
  window.addEventListener("unhandledrejection", (e) => problems.push(`unhandled rejection: ${String(e.reason && e.reason.message || e.reason)}`));
}
