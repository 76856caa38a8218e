import { commands } from "../contract/commands";
import { errorText } from "../contract/errors";
import { on } from "../contract/events";
import type * as v from "valibot";
import {
  fetchBlocked,
  fetchHidden,
  fetchMembers,
  fetchThread,
  postReadMark,
  type BlockedAnswer,
  type HiddenAnswer,
} from "../data/session";
import type { SessionAnswer } from "../model/types";
import { SERVER_UNREACHABLE, SESSION_EXPIRED } from "../signin/flow";
import {
  applyEvent,
  blockedStore,
  env,
  STALE,
  toServerEvent,
  hiddenStore,
  setConn,
  setRetry,
  startSession,
  toLogin,
  trayTotal,
  workspace,
} from "../store/workspace";
import { memberIds, threadMessages } from "../conversation/shapes";
import { onTransferEvent } from "../conversation/transfers";
import { wireDrops } from "../conversation/drop";
import { onCloudEvent } from "../conversation/sharedFiles";
import { onEnterApp, startupStep, updates } from "../store/updates";
import { wireVoice } from "../voice/wire";
import { leave } from "../voice/store";

let wired = false;

/** Registers the application-wide listeners once and connects the store to the native side. */
export function wireSession(): void {
  if (wired) return;
  wired = true;
  env.listMessages = (channelId, page) =>
    commands.list_messages({ channelId, before: page.before, after: page.after, around: page.around });
  env.loadThread = (channelId, rootId) => fetchThread(channelId, rootId).then(threadMessages);
  env.loadMembers = (channelId) => fetchMembers(channelId).then(memberIds);
  env.sendReadMark = postReadMark;
  env.reloadHiddenAndBlocked = reloadHiddenAndBlocked;

  on("gateway://event", (raw) => {
    const e = toServerEvent(raw);
    if (e) applyEvent(e);
  });
  on("gateway://status", (status) => {
    if (status === "unauthorized") toLogin(SESSION_EXPIRED);
    else setConn(status);
  });
  on("gateway://retry", setRetry);
  on("gateway://idle", (idle) => workspace.set({ localIdle: idle }));
  on("update-progress", (p) => updates.set({ progress: p }));
  on("transfer://event", onTransferEvent);
  wireDrops();
  on("cloud://event", onCloudEvent);
  wireVoice();

  workspace.subscribe(() => syncTray(false));
  hiddenStore.subscribe(() => syncTray(false));
  window.addEventListener("focus", () => syncTray(true));
  document.addEventListener("visibilitychange", () => document.visibilityState === "visible" && syncTray(true));
}

let traySent: number | null = null;

/** Keeps the tray's unread count in step with the workspace; a failed send is retried once. */
function syncTray(force: boolean): void {
  const s = workspace.get();
  const total = s.phase === "app" ? trayTotal(s, hiddenStore.get().upTo) : 0;
  if (!force && total === traySent) return;
  traySent = total;
  const send = () => commands.set_tray_unread({ count: total });
  send().catch(() =>
    setTimeout(() => {
      if (traySent === total) send().catch(() => {});
    }, 1000),
  );
}

/** What a start-up read answers when it fails: nothing, unless the session it belonged to ended. */
const unlessStale = (e: unknown): null => {
  if (e === STALE) throw e;
  return null;
};

async function reloadHiddenAndBlocked(): Promise<void> {
  let hidden: v.InferOutput<typeof HiddenAnswer>, blocked: v.InferOutput<typeof BlockedAnswer>;
  try {
    [hidden, blocked] = await Promise.all([fetchHidden().catch(unlessStale), fetchBlocked().catch(unlessStale)]);
  } catch (e) {
    if (e === STALE) return;
    throw e;
  }
  if (hidden) {
    const rows = Array.isArray(hidden)
      ? hidden
      : Object.entries(hidden).map(([channel_id, message_id]) => ({ channel_id, message_id }));
    hiddenStore.replace({ upTo: Object.fromEntries(rows.map((r) => [r.channel_id, r.message_id])) });
  }
  if (blocked) {
    blockedStore.replace({ users: Object.fromEntries(blocked.map((u) => [u, true as const])) });
  }
}

export function enterApp(answer: SessionAnswer): void {
  startSession(answer.server_url, answer.me);
  void onEnterApp();
}

/** Once per entry into "boot": the start-up update step, then the stored session. */
export async function boot(): Promise<void> {
  await startupStep().catch(() => {});
  try {
    const answer = await commands.restore_session();
    if (answer) enterApp(answer);
    else toLogin(null);
  } catch (e) {
    toLogin(SERVER_UNREACHABLE + errorText(e));
  }
}

/** Signing out from the user menu or the consent dialog: out of any voice room first, then the session. */
export async function signOut(): Promise<void> {
  await leave().catch(() => {});
  try {
    await commands.logout();
    toLogin(null);
  } catch (e) {
    toLogin(errorText(e));
  }
}
