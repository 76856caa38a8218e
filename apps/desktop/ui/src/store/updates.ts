import { createStore } from "./store";
import { commands, type BuildInfo, type UpdateInfo } from "../contract/commands";
import { errorText } from "../contract/errors";
import { api } from "../contract/api";
import { forSession } from "./workspace";
import { UPDATE } from "./texts";

const NUMERIC = /^\d+$/;

/**
 * Orders two pre-release texts by their dot-separated identifiers: numbers by value and
 * below words, words by their characters, and a text that is a prefix of the other first
 * ("beta.2" < "beta.10" < "rc" < "rc.1").
 */
function comparePrerelease(a: string, b: string): number {
  const x = a.split("."),
    y = b.split(".");
  for (let i = 0; i < Math.min(x.length, y.length); i++) {
    const p = x[i]!,
      q = y[i]!;
    if (p === q) continue;
    const pn = NUMERIC.test(p),
      qn = NUMERIC.test(q);
    if (pn && qn) return BigInt(p) < BigInt(q) ? -1 : 1;
    if (pn !== qn) return pn ? -1 : 1;
    return p < q ? -1 : 1;
  }
  return Math.sign(x.length - y.length);
}

/**
 * Compares release versions: "v1.4.0" > "1.4.0-beta.10" > "1.4.0-beta.2" > "1.3.9". The
 * first three numbers decide (missing or non-numeric ones count as 0); a release ranks above
 * its pre-releases; the pre-release is the text after the first "-" (up to a second one).
 */
export function compareVersions(a: string, b: string): number {
  const parse = (v: string) => {
    const t = v.startsWith("v") ? v.slice(1) : v;
    const parts = t.split("-");
    const nums = (parts[0] ?? "").split(".");
    const n = [0, 1, 2].map((i) => {
      const x = nums[i];
      return x !== undefined && NUMERIC.test(x) ? Number(x) : 0;
    });
    return { n, pre: parts.length > 1 ? parts[1]! : null };
  };
  const x = parse(a),
    y = parse(b);
  for (let i = 0; i < 3; i++) if (x.n[i] !== y.n[i]) return x.n[i]! < y.n[i]! ? -1 : 1;
  if (x.pre === y.pre) return 0;
  if (x.pre === null) return 1;
  if (y.pre === null) return -1;
  return comparePrerelease(x.pre, y.pre);
}

export interface UpdateState {
  automatic: boolean;
  build: BuildInfo | null;
  available: UpdateInfo | null;
  required: string | null;
  dismissed: string | null;
  checking: boolean;
  installing: boolean;
  progress: { downloaded: number; total?: number | null } | null;
  error: string | null;
}

export const AUTO_KEY = "vq.updates.auto";
export const ATTEMPTED_KEY = "vq.updates.attempted";

function storage(): Storage | null {
  try {
    // absent outside a browser (unit tests in node)
    return (globalThis as { localStorage?: Storage }).localStorage ?? null;
  } catch {
    return null;
  }
}

export const updates = createStore<UpdateState>({
  automatic: storage()?.getItem(AUTO_KEY) !== "off",
  build: null,
  available: null,
  required: null,
  dismissed: null,
  checking: false,
  installing: false,
  progress: null,
  error: null,
});

let running: Promise<UpdateInfo | null> | null = null;

export async function loadBuild(): Promise<BuildInfo | null> {
  const cur = updates.get().build;
  if (cur) return cur;
  try {
    const build = await commands.build_info();
    updates.set({ build });
    return build;
  } catch {
    return null;
  }
}

/** Checks for an update; a running check or an install answers with what is known. */
export function checkUpdate(byUser = false): Promise<UpdateInfo | null> {
  const s = updates.get();
  if (running) return running;
  if (s.installing) return Promise.resolve(s.available);
  if (byUser) updates.set({ error: null, dismissed: null });
  updates.set({ checking: true });
  running = commands
    .check_update()
    .then((available) => {
      updates.set({ available });
      return available;
    })
    .catch((e: unknown) => {
      if (byUser) updates.set({ error: errorText(e) });
      else console.warn("update check failed", e);
      return updates.get().available;
    })
    .finally(() => {
      running = null;
      updates.set({ checking: false });
    });
  return running;
}

export async function installUpdate(): Promise<void> {
  updates.set({ installing: true, error: null, progress: null });
  try {
    await commands.install_update();
  } catch (e) {
    updates.set({ installing: false, error: errorText(e) });
    throw e;
  }
}

function withTimeout<T>(p: Promise<T>, ms: number): Promise<T | null> {
  return Promise.race([p, new Promise<null>((r) => setTimeout(() => r(null), ms))]);
}

/** Runs before the stored session is restored: installs a found update automatically. */
export async function startupStep(): Promise<void> {
  const build = await loadBuild();
  const s = updates.get();
  if (!build?.update_server || !s.automatic) return;
  const found = await withTimeout(checkUpdate(), 3500);
  if (!found) return;
  const key = `${found.current}->${found.version}`;
  const st = storage();
  if (st?.getItem(ATTEMPTED_KEY) === key) {
    updates.set({ error: UPDATE.unfinished });
    return;
  }
  st?.setItem(ATTEMPTED_KEY, key);
  try {
    await installUpdate();
  } catch {
    st?.removeItem(ATTEMPTED_KEY);
  }
}

/** On every entry into the workspace: compare with what the server demands and offers. */
export async function onEnterApp(): Promise<void> {
  const build = await loadBuild();
  if (!build) return;
  if (!build.update_server) void checkUpdate();
  try {
    // the demands of the server signed in to; dropped once that session has ended
    const v = await forSession(api<{ min_app_version?: string; latest_app_version?: string }>("GET", "/version"));
    const required =
      v.min_app_version && compareVersions(build.version, v.min_app_version) < 0 ? v.min_app_version : null;
    updates.set({ required });
    if (build.update_server && v.latest_app_version && compareVersions(v.latest_app_version, build.version) > 0)
      void checkUpdate();
  } catch {
    // the server's version resource is advisory, and a late answer belongs to another session
  }
}

export function postpone(version: string): void {
  updates.set({ dismissed: version });
}
