// The media client library in Chromium against the project's test media server
// (`qm-testserver --media-room`): two pages join one room, each publishes a sine tone of its
// own and hears the other's, told apart by frequency, and sees the other's mute and leave; a
// participant of the server's own is heard too; a token the server did not sign is refused
// with the library's own error.
import { spawn, type ChildProcess } from "node:child_process";
import fs from "node:fs";
import http, { type Server } from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { createInterface } from "node:readline";
import { expect, test, type Browser, type Page } from "@playwright/test";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const UI = path.resolve(HERE, "../..");
const SERVER = process.env.QM_TESTSERVER ?? path.resolve(UI, "../../../build/tools/testserver/qm-testserver");
const LIBRARY = path.join(UI, "node_modules/livekit-client/dist/livekit-client.esm.mjs");

// The page: the library, and helpers that join, publish a tone and measure what is heard.
const PAGE = `<!doctype html><meta charset="utf-8"><script type="module">
import { Room, RoomEvent, Track } from "/livekit-client.esm.mjs";
const context = new AudioContext();
window.join = async (url, token, hz) => {
  const room = new Room();
  window.room = room;
  window.told = [];
  const watched = [RoomEvent.Reconnected, RoomEvent.Disconnected, RoomEvent.TrackSubscribed, RoomEvent.ParticipantDisconnected];
  for (const name of watched) room.on(name, () => window.told.push(name));
  room.on(RoomEvent.TrackPublished, (pub) => pub.setSubscribed(true));
  await room.connect(url, token, { autoSubscribe: false });
  for (const p of room.remoteParticipants.values()) for (const pub of p.trackPublications.values()) pub.setSubscribed(true);
  if (hz) {
    const tone = context.createOscillator();
    tone.frequency.value = hz;
    const out = context.createMediaStreamDestination();
    tone.connect(out);
    tone.start();
    await room.localParticipant.publishTrack(out.stream.getAudioTracks()[0], { source: Track.Source.Microphone, name: "microphone" });
  }
  return room.localParticipant.identity;
};
window.refusal = async (url, token) => {
  try {
    await new Room().connect(url, token, { autoSubscribe: false });
    return null;
  } catch (e) {
    return { name: e.name, message: e.message, reason: e.reason };
  }
};
const analysers = new Map();
// The strongest frequency in what the page hears of a participant's microphone; 0 while none.
window.peak = (identity) => {
  const track = window.room?.remoteParticipants.get(identity)?.getTrackPublication(Track.Source.Microphone)?.track;
  if (!track) return 0;
  if (!analysers.has(identity)) {
    const element = track.attach();
    element.muted = true; // remote WebRTC audio reaches Web Audio only while an element plays it
    document.body.append(element);
    const analyser = context.createAnalyser();
    analyser.fftSize = 8192;
    context.createMediaStreamSource(new MediaStream([track.mediaStreamTrack])).connect(analyser);
    analysers.set(identity, analyser);
  }
  const analyser = analysers.get(identity);
  const bins = new Float32Array(analyser.frequencyBinCount);
  analyser.getFloatFrequencyData(bins);
  let best = 0;
  for (let i = 1; i < bins.length; i++) if (bins[i] > bins[best]) best = i;
  return bins[best] > -70 ? (best * context.sampleRate) / analyser.fftSize : 0;
};
// Whether a participant is in the room, and whether their microphone shows muted.
window.seen = (identity) => {
  const p = window.room?.remoteParticipants.get(identity);
  return p ? { muted: !!p.getTrackPublication(Track.Source.Microphone)?.isMuted } : null;
};
window.mute = (on) => {
  const pub = window.room.localParticipant.getTrackPublication(Track.Source.Microphone);
  return on ? pub.mute() : pub.unmute();
};
window.leave = () => window.room.disconnect();
window.dropSignalling = () => window.room.simulateScenario("signal-reconnect");
window.speaking = () => window.room.activeSpeakers.map((p) => p.identity);
window.ready = true;
</script>`;

/** What the page offers the test. */
interface TestPage {
  ready?: boolean;
  join(url: string, token: string, hz: number): Promise<string>;
  refusal(url: string, token: string): Promise<{ name: string; message: string; reason: number } | null>;
  peak(identity: string): number;
  seen(identity: string): { muted: boolean } | null;
  mute(on: boolean): Promise<void>;
  leave(): Promise<void>;
  speaking(): string[];
  // the room's reconnected, disconnected, track-subscribed and participant-disconnected events so far
  told: string[];
  dropSignalling(): Promise<void>;
}

function servePage(): Promise<Server> {
  const server = http.createServer((req, res) => {
    if (req.url === "/livekit-client.esm.mjs") {
      res.writeHead(200, { "Content-Type": "text/javascript" });
      res.end(fs.readFileSync(LIBRARY));
    } else {
      res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      res.end(PAGE);
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

interface Media {
  process: ChildProcess;
  url: string;
  tokens: string[];
}

/** The media server with one room "test" and `grants` tokens for it; with `tone`, a participant of the server's own ("tone") publishing a sine of that frequency. */
async function startMedia(grants: number, tone?: number): Promise<Media> {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "qm-media-")), "grants");
  const child = spawn(
    SERVER,
    [
      ...["--media-room", "test", "--grants", String(grants), "--grant-file", file, "--seconds", "120"],
      ...(tone ? ["--tone", String(tone)] : []),
    ],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  const lines = createInterface({ input: child.stdout });
  const first = await lines[Symbol.asyncIterator]().next();
  const url = first.done ? "" : first.value;
  if (!url.startsWith("ws://127.0.0.1:")) throw new Error(`the media server printed ${url}`);
  const tokens = fs
    .readFileSync(file, "utf8")
    .trim()
    .split("\n")
    .map((line) => line.split(" ")[1]!);
  fs.rmSync(path.dirname(file), { recursive: true });
  return { process: child, url, tokens };
}

async function page(browser: Browser, address: string): Promise<Page> {
  const p = await (await browser.newContext()).newPage();
  await p.goto(address);
  await p.waitForFunction(() => (window as unknown as TestPage).ready === true);
  return p;
}

test.use({
  launchOptions: {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: [
      "--disable-gpu",
      "--no-first-run",
      "--autoplay-policy=no-user-gesture-required",
      "--use-fake-ui-for-media-stream",
      "--use-fake-device-for-media-stream",
      "--allow-loopback-in-peer-connection",
      "--disable-features=WebRtcHideLocalIpsWithMdns",
    ],
  },
});

let site: Server;
let media: Media;
let address: string;

test.beforeAll(async () => {
  site = await servePage();
  address = `http://127.0.0.1:${(site.address() as { port: number }).port}/`;
  media = await startMedia(2);
});

test.afterAll(async () => {
  media.process.kill("SIGTERM");
  site.close();
});

test("two pages in one room hear each other's tone and see the other speak, mute and leave", async ({ browser }) => {
  test.setTimeout(60_000);
  const [a, b] = [await page(browser, address), await page(browser, address)];
  const call = (p: Page, token: string, hz: number) =>
    p.evaluate(([u, t, f]) => (window as unknown as TestPage).join(u, t, f), [media.url, token, hz] as const);
  const [idA, idB] = await Promise.all([call(a, media.tokens[0]!, 440), call(b, media.tokens[1]!, 660)]);
  expect([idA, idB]).toEqual(["guest-1", "guest-2"]);
  const heard = (p: Page, identity: string) => p.evaluate((id) => (window as unknown as TestPage).peak(id), identity);
  await expect.poll(() => heard(a, "guest-2"), { timeout: 30_000 }).toBeCloseTo(660, -1.5);
  await expect.poll(() => heard(b, "guest-1"), { timeout: 30_000 }).toBeCloseTo(440, -1.5);

  // each speaks while the tone plays; a mute reaches the other page and ends the speaking,
  // then the unmute, then the leave
  const seen = () => b.evaluate(() => (window as unknown as TestPage).seen("guest-1"));
  const speaking = () => b.evaluate(() => (window as unknown as TestPage).speaking());
  await expect.poll(speaking).toContain("guest-1");
  await a.evaluate(() => (window as unknown as TestPage).mute(true));
  await expect.poll(seen).toEqual({ muted: true });
  await expect.poll(speaking).not.toContain("guest-1");
  await a.evaluate(() => (window as unknown as TestPage).mute(false));
  await expect.poll(seen).toEqual({ muted: false });
  await expect.poll(speaking).toContain("guest-1");
  await a.evaluate(() => (window as unknown as TestPage).leave());
  await expect.poll(seen).toBeNull();
});

test("a token the server did not sign is refused with the library's error", async ({ browser }) => {
  const p = await page(browser, address);
  const token = media.tokens[0]!;
  // the same claims with another signature
  const forged = token.slice(0, -4) + (token.endsWith("AAAA") ? "BBBB" : "AAAA");
  const refusal = await p.evaluate(([u, t]) => (window as unknown as TestPage).refusal(u, t), [
    media.url,
    forged,
  ] as const);
  // the library's ConnectionError with reason NotAllowed (0) and the server's reason
  expect(refusal).toEqual({
    name: "ConnectionError",
    message: "could not establish signal connection: invalid token signature",
    reason: 0,
  });
});

test("the server's own participant is heard by its tone", async ({ browser }) => {
  const toned = await startMedia(1, 330);
  try {
    const p = await page(browser, address);
    await p.evaluate(([u, t]) => (window as unknown as TestPage).join(u, t, 0), [toned.url, toned.tokens[0]!] as const);
    await expect
      .poll(() => p.evaluate(() => (window as unknown as TestPage).peak("tone")), { timeout: 30_000 })
      .toBeCloseTo(330, -1.5);
  } finally {
    toned.process.kill("SIGTERM");
  }
});

test("a page whose signalling connection drops resumes it and keeps its tracks", async ({ browser }) => {
  test.setTimeout(60_000);
  const room = await startMedia(2);
  try {
    const [a, b] = [await page(browser, address), await page(browser, address)];
    const call = (p: Page, token: string, hz: number) =>
      p.evaluate(([u, t, f]) => (window as unknown as TestPage).join(u, t, f), [room.url, token, hz] as const);
    await Promise.all([call(a, room.tokens[0]!, 440), call(b, room.tokens[1]!, 660)]);
    const heard = (p: Page, identity: string) => p.evaluate((id) => (window as unknown as TestPage).peak(id), identity);
    await expect.poll(() => heard(a, "guest-2"), { timeout: 30_000 }).toBeCloseTo(660, -1.5);
    await expect.poll(() => heard(b, "guest-1"), { timeout: 30_000 }).toBeCloseTo(440, -1.5);
    const told = (p: Page) => p.evaluate(() => (window as unknown as TestPage).told);
    const [beforeA, beforeB] = [await told(a), await told(b)];

    await a.evaluate(() => (window as unknown as TestPage).dropSignalling());
    await expect.poll(() => told(a), { timeout: 20_000 }).toContain("reconnected");
    // the same tracks on both sides: nothing ended, nothing subscribed anew, nobody left
    const since = (all: string[], before: string[]) => all.slice(before.length).filter((e) => e !== "reconnected");
    expect(since(await told(a), beforeA)).toEqual([]);
    expect(since(await told(b), beforeB)).toEqual([]);
    await expect.poll(() => heard(a, "guest-2"), { timeout: 10_000 }).toBeCloseTo(660, -1.5);
    await expect.poll(() => heard(b, "guest-1"), { timeout: 10_000 }).toBeCloseTo(440, -1.5);
    // the resumed connection carries the room's news
    await b.evaluate(() => (window as unknown as TestPage).leave());
    await expect.poll(() => told(a)).toContain("participantDisconnected");
  } finally {
    room.process.kill("SIGTERM");
  }
});
