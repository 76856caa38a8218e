// The voice tests' common ground: the fixture's people and channels, a start with voice rights,
// and a media room that the test puts in the page's seam before it loads.
import type { Locator, Page } from "@playwright/test";
import { cases, expect, ready, requests, type Native } from "./fixtures";

/** Chromium's fake microphone and camera, granted without asking. */
export const FAKE_MEDIA = {
  permissions: ["microphone", "camera"],
  launchOptions: {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--disable-gpu", "--no-first-run", "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream"],
  },
};

export const ME = "0190a1b2-0000-4000-8000-000000000001";
export const JUNHO = "0190a1b2-0000-4000-8000-000000000002";
export const VOICE = "0190a1b2-1000-4000-8000-0000000000e1";
export const VOICE2 = "0190a1b2-1000-4000-8000-0000000000e2";
export const DM = "0190a1b2-1000-4000-8000-0000000000d1";
export const REQ = "0190a1b2-d000-4000-8000-000000000001";
export const CALL = "0190a1b2-c000-4000-8000-000000000001";
export const VOICE_BITS = 2 ** 20 + 2 ** 21 + 2 ** 22 + 2 ** 23;
export const GRANT = cases("voice_join", "join")[0]!.answer as { url: string; token: string };

export interface Snapshot {
  d: {
    channels: { id: string; kind: string; name: string; my_permissions: number }[];
    channel_moderation: Record<string, unknown>[];
  };
}

/** The fixture's start with voice rights in every channel, a second voice channel and a moderation record. */
export function readyWith(mod: Record<string, unknown> = {}, connect = true): unknown {
  const r = structuredClone(ready) as unknown as Snapshot;
  for (const c of r.d.channels) if (connect) c.my_permissions += VOICE_BITS;
  const second = { ...r.d.channels.find((c) => c.id === VOICE)!, id: VOICE2, name: "작은 회의실", position: 9 };
  r.d.channels.push(second);
  r.d.channel_moderation = [{ ...r.d.channel_moderation[0], ...mod }];
  return r;
}

export function native(opts: { mod?: Record<string, unknown>; connect?: boolean } & Native = {}): Native {
  return {
    answers: { restore_session: cases("restore_session", "stored session"), ...opts.answers },
    routes: opts.routes,
    defaults: { list_messages: { ok: [] }, voice_join: { ok: GRANT }, ...opts.defaults },
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", readyWith(opts.mod, opts.connect ?? true)],
    ],
  };
}

/** Put in the page before its scripts: a media room that logs what it is asked and plays what the test says. */
export function fakeMediaRoom(realMic = false): void {
  type Listener = (e: unknown) => void;
  const w = window as unknown as Record<string, unknown>;
  const log: string[] = [];
  const listeners = new Set<Listener>();
  let others: { identity: string; micOn: boolean; cameraOn: boolean; screenOn: boolean }[] = [];
  // with realMic the microphone is the browser's fake device, so the page can tap its track
  let mic: MediaStreamTrack | null = null;
  const ctl = {
    log,
    publishMic: true,
    /** The capture settings the room was connected with. */
    capture: null as unknown,
    /** While set, listing the peers throws, as a failing adapter would. */
    broken: false,
    /** The others in the room, by id, or with what they show. */
    setPeers(ids: (string | { identity: string; micOn?: boolean; cameraOn?: boolean; screenOn?: boolean })[]) {
      others = ids.map((p) => ({
        micOn: true,
        cameraOn: false,
        screenOn: false,
        ...(typeof p === "string" ? { identity: p } : p),
      }));
      listeners.forEach((fn) => fn({ kind: "peers" }));
    },
    emit(e: unknown) {
      listeners.forEach((fn) => fn(e));
    },
  };
  w.__roomCtl = ctl;
  w.__qmTestMediaRoom = () => ({
    connect: async (url: string, token: string, capture: unknown) => {
      ctl.capture = capture;
      log.push(`connect ${url} ${token}`);
    },
    leave: async () => void log.push("leave"),
    peers: () => {
      if (ctl.broken) throw new Error("broken media room");
      return others;
    },
    canPublishMicrophone: () => ctl.publishMic,
    setMicrophone: async (on: boolean) => {
      log.push(`mic ${on}`);
      if (on && realMic && !mic)
        mic = (await navigator.mediaDevices.getUserMedia({ audio: true })).getAudioTracks()[0]!;
      if (!on) mic?.stop();
      if (!on) mic = null;
    },
    microphoneTrack: () => mic,
    setCamera: async (on: boolean) => void log.push(`camera ${on}`),
    setScreen: async (on: boolean) => void log.push(`screen ${on}`),
    switchDevice: async (kind: string, id: string) => void log.push(`device ${kind} ${id}`),
    setCapture: async (c: Record<string, boolean>) =>
      void log.push(`capture ${c.noiseSuppression} ${c.echoCancellation} ${c.autoGainControl}`),
    setPeerVolume: (id: string, v: number) => void log.push(`volume ${id} ${v}`),
    setVideoSubscribed: () => {},
    attachVideo: () => () => {},
    canPlayAudio: () => true,
    startAudio: async () => {},
    on(fn: Listener) {
      listeners.add(fn);
      return () => listeners.delete(fn);
    },
  });
}

export const roomLog = (page: Page) => page.evaluate(() => (window as any).__roomCtl.log as string[]);
export type Control = Record<string, (arg: unknown) => void>;
export const room = (page: Page, call: string, arg: unknown) =>
  page.evaluate(([c, a]) => ((window as any).__roomCtl as Control)[c]!(a), [call, arg] as const);
export const deliver = (page: Page, payload: unknown) =>
  page.evaluate((p) => {
    (window as unknown as { __qmDeliver: (event: string, payload: unknown) => void }).__qmDeliver("gateway://event", p);
  }, payload);
export const entry = (page: Page, id: string) => page.locator(`[data-testid="sidebar-item"][data-channel-id="${id}"]`);
export const apiCalls = async (page: Page, method: string) =>
  (await requests(page, "api_call")).filter((a) => a.method === method && String(a.path).includes("/voice/"));

/**
 * Drags a sidebar row onto another once both are wholly in the sidebar's view. Scrolling to the
 * target between the press and the drag's start would start the drag from whatever row the
 * scroll moved under the press, so the rows are brought into view first, wherever the
 * sidebar's layout puts them.
 */
export async function dragOnto(source: Locator, target: Locator) {
  await target.scrollIntoViewIfNeeded();
  await source.scrollIntoViewIfNeeded();
  await expect(target).toBeInViewport({ ratio: 1 });
  await expect(source).toBeInViewport({ ratio: 1 });
  await source.dragTo(target);
}

export async function joinVoice(page: Page) {
  await entry(page, VOICE).click();
  await expect(page.getByText("1명 참여 중")).toBeVisible();
  await page.getByRole("button", { name: "참여하기" }).click();
  await expect(page.locator(".qv-room")).toBeVisible();
}

/** The fake media room in the page, signed in, and the voice channel joined. */
export async function enterRoom(page: Page, open: (n: Native) => Promise<Page>, n: Native = native()) {
  await page.addInitScript(fakeMediaRoom);
  await open(n);
  await joinVoice(page);
}
