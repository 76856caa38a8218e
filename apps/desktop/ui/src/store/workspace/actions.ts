// The workspace's actions: sign-in and sign-out, the connection, navigation, and the loads
// that fill the message lists.
import { createStore } from "../store";
import { mergeMessages } from "../messages";
import type { ServerEvent } from "../../model/events";
import type { Me, Uuid } from "../../model/types";
import { env } from "./env";
import { reduceEvent } from "./events";
import { resetFeatureStores } from "./features";
import { initialWorkspace, without, type Conn, type WorkspaceState } from "./state";

export const workspace = createStore<WorkspaceState>(initialWorkspace());

// Every sign-in and sign-out starts a new session generation. A request remembers the
// generation it was asked in, and its answer (or failure) is dropped once that has passed,
// so a slow reply never writes into the state of the next session.
let generation = 0;

/** Thrown in place of the outcome of a request whose session has ended. */
export const STALE = Symbol("reply of an ended session");

export function forSession<T>(request: Promise<T>): Promise<T> {
  const asked = generation;
  return request.then(
    (value) => {
      if (asked !== generation) throw STALE;
      return value;
    },
    (error: unknown) => {
      throw asked !== generation ? STALE : error;
    },
  );
}

function newSession(): void {
  generation++;
  sentMarks.clear();
  heldMarks.clear();
  resetFeatureStores();
}

export function applyEvent(e: ServerEvent): void {
  const before = workspace.get();
  const after = reduceEvent(before, e);
  if (after !== before) workspace.replace(after);
  if (e.t === "ready") afterReady();
}

function afterReady(): void {
  const s = workspace.get();
  if (s.phase === "app") env.reloadHiddenAndBlocked().catch(() => {});
  if (s.activeId) void loadHistory(s.activeId, false);
  if (s.panel?.kind === "thread") void openThread(s.panel.channelId, s.panel.rootId);
}

export function startSession(serverUrl: string, me: Me): void {
  newSession();
  const s = workspace.get();
  if (s.me?.user.id === me.user.id) env.reloadHiddenAndBlocked().catch(() => {});
  workspace.set({ phase: "app", serverUrl, me, loginNotice: null });
}

export function toLogin(notice: string | null = null): void {
  newSession();
  workspace.replace({ ...initialWorkspace(), phase: "login", loginNotice: notice });
}

export function setConn(conn: Conn): void {
  workspace.set(conn === "connected" ? { conn, connRetry: null } : { conn, onlineDevices: null });
}

export function setRetry(r: { attempt: number; delay_ms: number }): void {
  workspace.set({ connRetry: { attempt: r.attempt, at: env.now() + r.delay_ms } });
}

export const PAGE_SIZE = 50;

export function select(channelId: Uuid): void {
  heldMarks.delete(channelId);
  const s = workspace.get();
  const panel =
    s.panel && s.panel.kind !== "thread" && s.panel.channelId && s.panel.channelId !== channelId ? null : s.panel;
  workspace.set({
    activeId: channelId,
    view: { kind: "channel" },
    readMarker: { ...s.readMarker, [channelId]: s.reads[channelId]?.last_read_id ?? null },
    voiceUnseen: without(s.voiceUnseen, channelId),
    panel,
  });
  if (!s.messages[channelId] || s.detached[channelId]) void loadHistory(channelId, false);
}

/** Loads the newest page, or with `older` the page before the oldest loaded message. */
export async function loadHistory(channelId: Uuid, older: boolean): Promise<void> {
  const s = workspace.get();
  if (s.history[channelId] === "loading" || (older && s.history[channelId] === "complete")) return;
  const oldest = older ? s.messages[channelId]?.[0]?.id : undefined;
  workspace.set({ history: { ...s.history, [channelId]: "loading" } });
  try {
    const page = await forSession(env.listMessages(channelId, oldest ? { before: oldest } : {}));
    const cur = workspace.get();
    const base = older ? (cur.messages[channelId] ?? []) : [];
    workspace.set({
      messages: { ...cur.messages, [channelId]: mergeMessages(base, page) },
      history: { ...cur.history, [channelId]: page.length < PAGE_SIZE ? "complete" : "partial" },
      detached: older ? cur.detached : without(cur.detached, channelId),
    });
  } catch (e) {
    if (e === STALE) return;
    workspace.set({ history: without(workspace.get().history, channelId) });
  }
}

export async function openThread(channelId: Uuid, rootId: Uuid): Promise<void> {
  const s = workspace.get();
  workspace.set({
    panel: { kind: "thread", channelId, rootId },
    threads: { ...s.threads, [rootId]: { messages: s.threads[rootId]?.messages ?? [], loading: true } },
  });
  try {
    const page = await forSession(env.loadThread(channelId, rootId));
    const cur = workspace.get();
    workspace.set({
      threads: {
        ...cur.threads,
        [rootId]: { messages: mergeMessages(cur.threads[rootId]?.messages ?? [], page), loading: false },
      },
    });
  } catch (e) {
    if (e === STALE) return;
    const cur = workspace.get();
    workspace.set({ threads: without(cur.threads, rootId), panel: cur.panel?.kind === "thread" ? null : cur.panel });
  }
}

/** Opens a panel bound to a channel, or closes it when that panel is already open. */
export function togglePanel(name: string, channelId: Uuid): void {
  const p = workspace.get().panel;
  const open = p?.kind === "other" && p.name === name && p.channelId === channelId;
  workspace.set({ panel: open ? null : { kind: "other", name, channelId } });
}

export function closePanel(): void {
  workspace.set({ panel: null });
}

/** Loads a text channel's member list; a failure leaves the list as it was. */
export async function loadMembers(channelId: Uuid): Promise<void> {
  try {
    const ids = await forSession(env.loadMembers(channelId));
    workspace.set((s) => ({ channelMembers: { ...s.channelMembers, [channelId]: ids } }));
  } catch (e) {
    if (e !== STALE) throw e;
  }
}

const READ_DEBOUNCE_MS = 600;
const markTimers = new Map<Uuid, ReturnType<typeof setTimeout>>();
/** The last message id each channel's read mark was sent for in this session. */
const sentMarks = new Map<Uuid, Uuid>();
/** Channels the user marked unread: not marked read again until they are opened anew. */
const heldMarks = new Set<Uuid>();

export function holdReadMark(channelId: Uuid): void {
  heldMarks.add(channelId);
}

/**
 * Marks the active channel read up to its last message, 600 ms after the last call for it,
 * when the user is there to see it: not idle, window attentive, list at its newest page
 * with the bottom in view, no dialog open, and a member with a read state.
 */
export function markRead(channelId: Uuid, atBottom: boolean): void {
  if (!atBottom) return;
  clearTimeout(markTimers.get(channelId));
  markTimers.set(
    channelId,
    setTimeout(() => {
      markTimers.delete(channelId);
      void sendReadMark(channelId);
    }, READ_DEBOUNCE_MS),
  );
}

async function sendReadMark(channelId: Uuid): Promise<void> {
  const s = workspace.get();
  const ch = s.channels[channelId];
  const read = s.reads[channelId];
  const last = read?.last_message_id;
  if (s.localIdle || s.activeId !== channelId || s.view.kind !== "channel" || !env.attentive()) return;
  if (s.detached[channelId] || s.modal || !ch?.membership || !read || !last || heldMarks.has(channelId)) return;
  if (typeof document !== "undefined" && document.querySelector("[role=dialog]")) return;
  const older = !read.last_read_id || read.last_read_id < last;
  if (!older && !(ch.kind === "text" && sentMarks.get(channelId) !== last)) return;
  sentMarks.set(channelId, last);
  try {
    const answer = await forSession(env.sendReadMark(channelId, last));
    const cur = workspace.get();
    // only a read state of this channel replaces the one it was sent from
    if (cur.reads[channelId] === read && answer?.channel_id === channelId)
      workspace.set({ reads: { ...cur.reads, [channelId]: answer } });
  } catch (e) {
    if (e === STALE) return;
    if (sentMarks.get(channelId) === last) sentMarks.delete(channelId);
  }
}
