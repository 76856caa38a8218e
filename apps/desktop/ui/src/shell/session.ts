import { commands } from "../contract/commands";
import { errorText } from "../contract/errors";
import { on } from "../contract/events";
import { api, path } from "../contract/api";
import type { ReadState, SessionAnswer } from "../model/types";
import { SERVER_UNREACHABLE, SESSION_EXPIRED } from "../signin/flow";
import {
  applyEvent,
  blockedStore,
  env,
  forSession,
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
  env.loadThread = (channelId, rootId) =>
    api("GET", path`/channels/${channelId}/messages/${rootId}/thread`).then(threadMessages);
  env.loadMembers = (channelId) => api("GET", path`/channels/${channelId}/members`).then(memberIds);
  env.sendReadMark = (channelId, messageId) =>
    api<ReadState | null>("POST", path`/channels/${channelId}/read`, { body: { message_id: messageId, force: false } });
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

async function reloadHiddenAndBlocked(): Promise<void> {
  let hidden: unknown, blocked: unknown;
  try {
    [hidden, blocked] = await forSession(
      Promise.all([api("GET", "/dms/hidden").catch(() => null), api("GET", "/users/@me/blocks").catch(() => null)]),
    );
  } catch (e) {
    if (e === STALE) return;
    throw e;
  }
  if (hidden && typeof hidden === "object") {
    const upTo: Record<string, string> = {};
    const rows = Array.isArray(hidden)
      ? hidden
      : Object.entries(hidden as Record<string, unknown>).map(([channel_id, message_id]) => ({
          channel_id,
          message_id,
        }));
    for (const r of rows as { channel_id?: unknown; message_id?: unknown }[]) {
      if (typeof r.channel_id === "string" && typeof r.message_id === "string") upTo[r.channel_id] = r.message_id;
    }
    hiddenStore.replace({ upTo });
  }
  if (Array.isArray(blocked)) {
    const users: Record<string, true> = {};
    for (const b of blocked as unknown[]) {
      const o = b as { user_id?: unknown; id?: unknown } | null;
      const id = typeof b === "string" ? b : (o?.user_id ?? o?.id);
      if (typeof id === "string") users[id] = true;
    }
    blockedStore.replace({ users });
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
