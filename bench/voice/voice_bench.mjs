// The voice bench: one native participant (qm-probe voice, the media engine) and three Chromium
// participants (the media client library, each in a browser of its own) in one room of the test
// media server, each publishing a tone that it switches off and on by turns and hearing the
// others. Over the run it measures
//   - CPU: utime + stime of the native process against the process tree of one Chromium
//     participant's browser (browser, zygotes, renderer, GPU and utility processes);
//   - one-way audio latency: from a sender's switch to the moment a Chromium page first hears
//     the tone come back, native → Chromium against Chromium → Chromium (median over switches).
// All moments are put on this machine's monotonic clock: the probe prints it, and each page's
// clock is mapped onto it by the round trip of an evaluation.
//
//   node voice_bench.mjs TESTSERVER PROBE [--seconds N]      (N: 60)

import { execFileSync, spawn } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const UI = path.resolve(HERE, "../../apps/desktop/ui");
const { chromium } = createRequire(path.join(UI, "package.json"))("playwright-core");
const LIBRARY = path.join(UI, "node_modules/livekit-client/dist/livekit-client.esm.mjs");

const SWITCH_MS = 500; // each sender's tone is on, then off, for this long by turns
const MATCH_MS = 450; // a sound heard later than this after a switch on belongs to no switch
const NATIVE_HZ = 440;
const PAGE_HZ = [550, 660, 770];
const JOIN_BUDGET_S = 40; // joining and hearing every other participant may take this long
const CHROMIUM_ARGS = [
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--autoplay-policy=no-user-gesture-required",
  "--allow-loopback-in-peer-connection",
  "--disable-features=WebRtcHideLocalIpsWithMdns",
];

// The programs this bench started end with it, however it ends.
const children = [];
process.on("exit", () => children.forEach((c) => c.exitCode === null && c.kill("SIGTERM")));

function fail(message) {
  console.error(`voice_bench: ${message}`);
  process.exit(1);
}

function options(argv) {
  const [server, probe, ...rest] = argv;
  let seconds = 60;
  for (let i = 0; i < rest.length; i++) {
    if (rest[i] === "--seconds" && /^\d+$/.test(rest[i + 1] ?? "") && Number(rest[i + 1]) >= 5)
      seconds = Number(rest[++i]);
    else fail(`usage: voice_bench.mjs TESTSERVER PROBE [--seconds N (at least 5)]; not understood: ${rest[i]}`);
  }
  if (!server || !probe) fail("usage: voice_bench.mjs TESTSERVER PROBE [--seconds N]");
  return { server, probe, seconds };
}

const monotonicMs = () => Number(process.hrtime.bigint()) / 1e6;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// ---- processes and their CPU time ----

const TICKS = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim());

// Every process now: pid → { ppid, key (pid and start time, unique over the run), ticks }.
function processTable() {
  const table = new Map();
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const stat = readStat(`/proc/${name}/stat`);
    if (stat) table.set(Number(name), { pid: Number(name), ...stat });
  }
  return table;
}

// One process's or thread's stat line: its name, parent, CPU ticks and start; null once it ended.
function readStat(file) {
  let stat;
  try {
    stat = fs.readFileSync(file, "utf8");
  } catch {
    return null;
  }
  // the fields after the name's closing parenthesis: state ppid ... utime(14) stime(15) ... starttime(22)
  const close = stat.lastIndexOf(")");
  const fields = stat.slice(close + 2).split(" ");
  return {
    name: stat.slice(stat.indexOf("(") + 1, close),
    ppid: Number(fields[1]),
    start: fields[19],
    ticks: Number(fields[11]) + Number(fields[12]),
  };
}

// What a Chromium process serves, from its command line: "browser", "renderer", "gpu-process",
// or a utility's service ("network", "audio", "storage").
function chromiumRole(pid) {
  let args = [];
  try {
    // Chromium rewrites the command lines of its children as one text, the arguments apart by spaces
    args = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split(/[\0 ]/);
  } catch {
    return "ended";
  }
  const value = (name) => args.find((a) => a.startsWith(`--${name}=`))?.slice(name.length + 3);
  const type = value("type");
  if (type === "utility") return (value("utility-sub-type") ?? "utility").split(".")[0];
  return type ?? "browser";
}

// A process and everything under it, as entries of a CpuClock labelled by `label(pid, name)`.
function processTree(root, label) {
  return (table) => {
    const children = new Map();
    for (const [pid, p] of table) {
      if (!children.has(p.ppid)) children.set(p.ppid, []);
      children.get(p.ppid).push(pid);
    }
    const entries = [];
    for (const queue = [root]; queue.length;) {
      const p = table.get(queue.pop());
      if (!p) continue;
      entries.push({ key: `${p.pid}:${p.start}`, ticks: p.ticks, label: () => label(p.pid, p.name) });
      queue.push(...(children.get(p.pid) ?? []));
    }
    return entries;
  };
}

// The threads of one process, labelled by their names without numbers (GStreamer names a
// thread after its element and pad: "opusdec3:src" counts as "opusdec:src").
function threadsOf(pid) {
  return () => {
    let tids = [];
    try {
      tids = fs.readdirSync(`/proc/${pid}/task`);
    } catch {
      return [];
    }
    return tids.flatMap((tid) => {
      const t = readStat(`/proc/${pid}/task/${tid}/stat`);
      return t ? [{ key: `${tid}:${t.start}`, ticks: t.ticks, label: () => t.name.replace(/\d+/g, "") }] : [];
    });
  };
}

// The CPU time of a set of processes or threads over a window: each one's ticks at the last
// look less those at the window's start (none for one born since), so that one that ends
// within the window still counts up to the last look that saw it.
class CpuClock {
  constructor(entries) {
    this.entries = entries;
    this.start = new Map();
    this.last = new Map();
    this.labels = new Map();
  }

  look(table, starting = false) {
    for (const e of this.entries(table)) {
      if (starting) this.start.set(e.key, e.ticks);
      this.last.set(e.key, e.ticks);
      if (!this.labels.has(e.key)) this.labels.set(e.key, e.label());
    }
  }

  // label → seconds, the largest first
  byLabel() {
    const sums = new Map();
    for (const [key, last] of this.last) {
      const label = this.labels.get(key);
      sums.set(label, (sums.get(label) ?? 0) + (last - (this.start.get(key) ?? 0)) / TICKS);
    }
    return [...sums].sort((a, b) => b[1] - a[1]);
  }

  seconds() {
    return this.byLabel().reduce((sum, [, s]) => sum + s, 0);
  }

  count() {
    return this.last.size;
  }
}

const shares = (clock, top) =>
  clock
    .byLabel()
    .slice(0, top)
    .map(([label, s]) => `${label} ${s.toFixed(2)}`)
    .join(", ");

// ---- the participants ----

function servePages() {
  const files = {
    "/": ["text/html; charset=utf-8", path.join(HERE, "page.html")],
    "/onset.js": ["text/javascript", path.join(HERE, "onset.js")],
    "/livekit-client.esm.mjs": ["text/javascript", LIBRARY],
  };
  const site = http.createServer((req, res) => {
    const file = files[req.url ?? ""];
    if (!file) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": file[0] });
    res.end(fs.readFileSync(file[1]));
  });
  return new Promise((resolve) => site.listen(0, "127.0.0.1", () => resolve(site)));
}

// The media server with one room and a token for each participant.
async function startMediaServer(server, grants, seconds) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "qm-voice-bench-"));
  const file = path.join(dir, "grants");
  const child = spawn(
    server,
    ["--media-room", "bench", "--grants", String(grants), "--grant-file", file, "--seconds", String(seconds)],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  children.push(child);
  const first = await createInterface({ input: child.stdout })[Symbol.asyncIterator]().next();
  const url = first.done ? "" : first.value;
  if (!url.startsWith("ws://127.0.0.1:")) fail(`the media server printed "${url}"`);
  const tokens = fs
    .readFileSync(file, "utf8")
    .trim()
    .split("\n")
    .map((line) => line.split(" "));
  fs.rmSync(dir, { recursive: true });
  return { child, url, tokens };
}

// A Chromium participant: a browser of its own (so that its processes are its own) with one page.
async function openPage(address) {
  const server = await chromium.launchServer({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_ARGS,
  });
  const browser = await chromium.connect(server.wsEndpoint());
  const page = await (await browser.newContext()).newPage();
  page.on("pageerror", (e) => console.error(`voice_bench: page error: ${e.message}`));
  await page.goto(address);
  await page.waitForFunction(() => window.ready === true);
  return { server, browser, page, clock: new CpuClock(processTree(server.process().pid, chromiumRole)) };
}

// How far the page's clock is behind this machine's monotonic clock, from the evaluation with
// the shortest round trip of several.
async function clockOffset(page) {
  let best = { trip: Infinity, offset: 0 };
  for (let i = 0; i < 20; i++) {
    const before = monotonicMs();
    const seen = await page.evaluate(() => window.now());
    const after = monotonicMs();
    if (after - before < best.trip) best = { trip: after - before, offset: (before + after) / 2 - seen };
  }
  return best;
}

// The native participant; its lines are kept, its switches gathered on the monotonic clock.
function startProbe(probe, url, token, seconds) {
  const child = spawn(
    probe,
    [
      "voice",
      "--url",
      url,
      "--token",
      token,
      "--tone",
      String(NATIVE_HZ),
      "--switch-every",
      String(SWITCH_MS),
      "--seconds",
      String(seconds),
    ],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  children.push(child);
  const native = {
    child,
    switches: [],
    joined: null,
    clock: new CpuClock(processTree(child.pid, (_, name) => name)),
    threads: new CpuClock(threadsOf(child.pid)),
  };
  native.joined = new Promise((resolve) => {
    createInterface({ input: child.stdout }).on("line", (line) => {
      let event;
      try {
        event = JSON.parse(line);
      } catch {
        return;
      }
      if (event.error) fail(`the native participant did not join: ${event.error}`);
      if (event.event === "joined") resolve(event.identity);
      if (event.event === "tone") native.switches.push({ on: event.on, at: event.at_ms });
    });
  });
  child.on("exit", (code) => code && fail(`the native participant ended with status ${code}`));
  return native;
}

// From each switch on of a sender in [from, to] to the first time a listener heard that
// sender's tone start after it, in milliseconds; a switch heard within MATCH_MS of no start
// is counted as missed.
function latencies(switches, heard, from, to) {
  const starts = heard.filter((h) => h.on).map((h) => h.at);
  const found = [];
  let missed = 0;
  for (const s of switches) {
    if (!s.on || s.at < from || s.at > to) continue;
    const start = starts.find((t) => t > s.at && t <= s.at + MATCH_MS);
    if (start === undefined) missed++;
    else found.push(start - s.at);
  }
  return { found, missed };
}

async function main() {
  const { server, probe, seconds } = options(process.argv.slice(2));
  const site = await servePages();
  const address = `http://127.0.0.1:${site.address().port}/`;
  const media = await startMediaServer(server, 1 + PAGE_HZ.length, seconds + JOIN_BUDGET_S + 60);
  const pages = await Promise.all(PAGE_HZ.map(() => openPage(address)));
  let native;
  try {
    const [nativeIdentity] = media.tokens[0];
    const identities = await Promise.all(
      pages.map(({ page }, i) =>
        page.evaluate(
          ([u, t, hz, every, phase]) => window.join(u, t, hz, every, phase),
          [media.url, media.tokens[i + 1][1], PAGE_HZ[i], SWITCH_MS, (SWITCH_MS * (i + 1)) / (PAGE_HZ.length + 1)],
        ),
      ),
    );
    native = startProbe(probe, media.url, media.tokens[0][1], seconds + JOIN_BUDGET_S + 10);
    if ((await native.joined) !== nativeIdentity) fail("the native participant joined under another name");

    // every page hears the three others before the run starts
    const all = [nativeIdentity, ...identities];
    for (const [i, { page }] of pages.entries()) {
      const others = all.filter((id) => id !== identities[i]);
      await page.waitForFunction((ids) => ids.every((id) => window.listening().includes(id)), others, {
        timeout: JOIN_BUDGET_S * 1000,
        polling: 200,
      });
    }
    await sleep(2000);

    const offsetsBefore = await Promise.all(pages.map(({ page }) => clockOffset(page)));
    const clocks = [native.clock, native.threads, ...pages.map((p) => p.clock)];
    let table = processTable();
    for (const c of clocks) c.look(table, true);
    const from = monotonicMs();
    for (const end = from + seconds * 1000; monotonicMs() < end;) {
      await sleep(Math.min(1000, end - monotonicMs()));
      table = processTable();
      for (const c of clocks) c.look(table);
    }
    const to = monotonicMs();
    const offsetsAfter = await Promise.all(pages.map(({ page }) => clockOffset(page)));
    const logs = await Promise.all(pages.map(({ page }) => page.evaluate(() => window.log())));

    // every moment on the monotonic clock; a page's offset is the mean of its two measures
    const offsets = offsetsBefore.map((b, i) => (b.offset + offsetsAfter[i].offset) / 2);
    const drift = Math.max(...offsetsBefore.map((b, i) => Math.abs(b.offset - offsetsAfter[i].offset)));
    const senders = new Map([[nativeIdentity, native.switches]]);
    identities.forEach((id, i) =>
      senders.set(
        id,
        logs[i].switches.map((s) => ({ on: s.on, at: s.at + offsets[i] })),
      ),
    );
    const fromNative = { found: [], missed: 0 };
    const fromPages = { found: [], missed: 0 };
    for (const [i, log] of logs.entries()) {
      for (const [sender, switches] of senders) {
        if (sender === identities[i]) continue;
        const heard = log.heard.filter((h) => h.identity === sender).map((h) => ({ on: h.on, at: h.at + offsets[i] }));
        const got = latencies(switches, heard, from, to - MATCH_MS);
        const into = sender === nativeIdentity ? fromNative : fromPages;
        into.found.push(...got.found);
        into.missed += got.missed;
      }
    }
    if (fromNative.found.length < 5 || fromPages.found.length < 5)
      fail(
        `too few switches heard (native → Chromium ${fromNative.found.length}, Chromium → Chromium ${fromPages.found.length})`,
      );

    const nativeCpu = native.clock.seconds();
    const pageCpu = pages.map((p) => p.clock.seconds());
    const cpuRatio = nativeCpu / median(pageCpu);
    const nativeMs = median(fromNative.found);
    const pagesMs = median(fromPages.found);
    const extra = nativeMs - pagesMs;
    const span = (to - from) / 1000;
    // the breakdowns: the native process by thread, the Chromium participant of the median by process
    const middle = pages[pageCpu.indexOf(median(pageCpu))] ?? pages[0];
    console.log(
      `CPU over ${span.toFixed(1)} s: native ${nativeCpu.toFixed(2)} s; ` +
        `Chromium participants ${pageCpu.map((s) => s.toFixed(2)).join(", ")} s ` +
        `(${pages.map((p) => p.clock.count()).join(", ")} processes each)`,
    );
    console.log(`  native by thread (s): ${shares(native.threads, 8)}`);
    console.log(`  one Chromium participant by process (s): ${shares(middle.clock, 8)}`);
    console.log(
      `one-way audio latency, median: native → Chromium ${nativeMs.toFixed(1)} ms over ${fromNative.found.length} switches ` +
        `(${fromNative.missed} missed); Chromium → Chromium ${pagesMs.toFixed(1)} ms over ${fromPages.found.length} ` +
        `(${fromPages.missed} missed); page clocks drifted at most ${drift.toFixed(2)} ms`,
    );
    const met = (ok) => (ok ? "met" : "not met");
    console.log(
      `voice room ${seconds} s, 1 native + ${pages.length} Chromium participants: CPU native / Chromium = ` +
        `${cpuRatio.toFixed(2)}x (goal <= 0.5x: ${met(cpuRatio <= 0.5)}); latency native → Chromium minus ` +
        `Chromium → Chromium = ${extra >= 0 ? "+" : ""}${extra.toFixed(1)} ms (goal <= +20 ms: ${met(extra <= 20)})`,
    );
  } finally {
    if (native && native.child.exitCode === null) {
      native.child.removeAllListeners("exit");
      native.child.kill("SIGTERM");
    }
    await Promise.all(pages.map((p) => p.browser.close().then(() => p.server.close())));
    media.child.kill("SIGTERM");
    site.close();
  }
}

await main();
