// The workspace's actions: sign-in and sign-out, the connection, navigation, and the loads
// that fill the message lists.
import { createStore } from "../store";
import { mergeMessages } from "../messages";
import type { ServerEvent } from "../../model/events";
import { has } from "../../model/permissions";
import type { Channel, Me, Message, Uuid } from "../../model/types";
import { channelPermissions } from "./derived";
import { env } from "./env";
import { reduceEvent } from "./events";
import { resetFeatureStores } from "./features";
import { initialWorkspace, without, type Conn, type WorkspaceState } from "./state";
import { JUMP } from "../texts";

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

/** The current session generation; it changes at every sign-in and sign-out. */
export const sessionGeneration = (): number => generation;

function newSession(): void {
  generation++;
  sentMarks.clear();
  heldMarks.clear();
  resetFeatureStores();
}

// The gateway's first snapshot can reach the page before the answer of the sign-in that started
// it: what it loaded then was asked for in the session that is ending, and is loaded again once
// the new one begins.
let readyBeforeSession = false;

export function applyEvent(e: ServerEvent): void {
  const before = workspace.get();
  const after = reduceEvent(before, e);
  if (after !== before) workspace.replace(after);
  if (e.t !== "ready") return;
  readyBeforeSession = before.phase !== "app";
  afterReady();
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
  const early = readyBeforeSession;
  readyBeforeSession = false;
  if (!early) {
    if (s.me?.user.id === me.user.id) env.reloadHiddenAndBlocked().catch(() => {});
    workspace.set({ phase: "app", serverUrl, me, loginNotice: null });
    return;
  }
  // the snapshot's loads were dropped with the session before: their marks go, and they run again
  const history = Object.fromEntries(Object.entries(s.history).filter(([, h]) => h !== "loading"));
  workspace.set({ phase: "app", serverUrl, me, loginNotice: null, history });
  afterReady();
}

export function toLogin(notice: string | null = null): void {
  readyBeforeSession = false;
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

/** Makes a channel the one shown in the channel view, without loading anything. */
function activate(channelId: Uuid): void {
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
}

export function select(channelId: Uuid): void {
  const s = workspace.get();
  activate(channelId);
  if (!s.messages[channelId] || s.detached[channelId]) void loadHistory(channelId, false);
}

// A page that replaces or extends a channel's list takes a ticket; an answer whose ticket is
// no longer the channel's latest is dropped, so a jump is never undone by a slower load
// asked before it.
const pageTickets = new Map<Uuid, number>();
function takeTicket(channelId: Uuid): () => boolean {
  const ticket = (pageTickets.get(channelId) ?? 0) + 1;
  pageTickets.set(channelId, ticket);
  return () => pageTickets.get(channelId) === ticket;
}

/** Loads the newest page, or with `older` the page before the oldest loaded message. */
export async function loadHistory(channelId: Uuid, older: boolean): Promise<void> {
  const s = workspace.get();
  if (s.history[channelId] === "loading" || (older && s.history[channelId] === "complete")) return;
  const oldest = older ? s.messages[channelId]?.[0]?.id : undefined;
  const latest = takeTicket(channelId);
  workspace.set({ history: { ...s.history, [channelId]: "loading" } });
  try {
    const page = await forSession(env.listMessages(channelId, oldest ? { before: oldest } : {}));
    if (!latest()) return;
    const cur = workspace.get();
    const base = older ? (cur.messages[channelId] ?? []) : [];
    workspace.set({
      messages: { ...cur.messages, [channelId]: mergeMessages(base, page) },
      history: { ...cur.history, [channelId]: page.length < PAGE_SIZE ? "complete" : "partial" },
      detached: older ? cur.detached : without(cur.detached, channelId),
    });
  } catch (e) {
    if (e === STALE || !latest()) return;
    workspace.set({ history: without(workspace.get().history, channelId) });
  }
}

export const NOT_FOUND = JUMP.notFound;
/** How many messages the page around a message holds before it when older ones exist. */
const AROUND_BEFORE = 25;

/**
 * Shows a message: opened in its thread's panel, or highlighted in the channel's list. A
 * message the list does not hold brings the page around it, which stands in for the list;
 * that list is detached when newer messages than its own exist. Answers whether the message
 * is shown; when it cannot be found, the jump is logged and nothing else changes.
 */
export async function jumpTo(channelId: Uuid, messageId: Uuid, threadId: Uuid | null): Promise<boolean> {
  const s = workspace.get();
  if (threadId) {
    if (s.activeId !== channelId || s.view.kind !== "channel") select(channelId);
    workspace.set({ highlight: messageId });
    const p = workspace.get().panel;
    if (!(p?.kind === "thread" && p.rootId === threadId)) await openThread(channelId, threadId);
    return true;
  }
  activate(channelId);
  if (s.messages[channelId]?.some((m) => m.id === messageId)) {
    workspace.set({ highlight: messageId });
    return true;
  }
  const before = s.history[channelId];
  const latest = takeTicket(channelId);
  workspace.set({ highlight: messageId, history: { ...s.history, [channelId]: "loading" } });
  let page: Message[] | null = null;
  try {
    page = await forSession(env.listMessages(channelId, { around: messageId }));
  } catch (e) {
    if (e === STALE) return false;
  }
  if (!latest()) return false;
  const cur = workspace.get();
  const list = page ? mergeMessages([], page) : [];
  const at = list.findIndex((m) => m.id === messageId);
  if (at < 0) {
    console.warn(NOT_FOUND, messageId);
    const highlight = cur.highlight === messageId ? null : cur.highlight;
    // the list stays as it was; one without a settled page (none yet, or a load the jump
    // cut short) gets the newest messages
    if (before && before !== "loading" && cur.messages[channelId]) {
      workspace.set({ history: { ...cur.history, [channelId]: before }, highlight });
    } else {
      workspace.set({ history: without(cur.history, channelId), highlight });
      void loadHistory(channelId, false);
    }
    return false;
  }
  const last = cur.reads[channelId]?.last_message_id;
  const newest = list[list.length - 1]!.id;
  workspace.set({
    messages: { ...cur.messages, [channelId]: list },
    history: { ...cur.history, [channelId]: at < AROUND_BEFORE ? "complete" : "partial" },
    detached: last && newest < last ? { ...cur.detached, [channelId]: true } : without(cur.detached, channelId),
  });
  return true;
}

const newerLoading = new Set<Uuid>();

/**
 * Extends a detached list with the page after its newest message; a short page reaches the
 * channel's end and the list is attached again. The page is dropped when the list changed
 * under it.
 */
export async function loadNewer(channelId: Uuid): Promise<void> {
  const s = workspace.get();
  const newest = s.messages[channelId]?.at(-1)?.id;
  if (!s.detached[channelId] || !newest || s.history[channelId] === "loading" || newerLoading.has(channelId)) return;
  newerLoading.add(channelId);
  try {
    const page = await forSession(env.listMessages(channelId, { after: newest }));
    const cur = workspace.get();
    const list = cur.messages[channelId];
    if (!cur.detached[channelId] || list?.at(-1)?.id !== newest) return;
    workspace.set({
      messages: { ...cur.messages, [channelId]: mergeMessages(list, page) },
      detached: page.length < PAGE_SIZE ? without(cur.detached, channelId) : cur.detached,
    });
  } catch (e) {
    if (e !== STALE) console.warn("newer messages not loaded", e);
  } finally {
    newerLoading.delete(channelId);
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
    // the panel stays open and says why the thread is not there
    const cur = workspace.get();
    workspace.set({
      threads: {
        ...cur.threads,
        [rootId]: { messages: cur.threads[rootId]?.messages ?? [], loading: false, error: e },
      },
    });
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

/** The signed-in user's permissions in a channel now (see `channelPermissions`). */
export function permissionsIn(ch: Pick<Channel, "my_permissions"> | undefined): bigint {
  return channelPermissions(workspace.get(), ch);
}

/** Whether the user may write in the channel, or in its threads. */
export const canWrite = (ch: Channel) => !!ch.membership && has(permissionsIn(ch), "SEND_MESSAGES");
export const canWriteInThread = (ch: Channel) => !!ch.membership && has(permissionsIn(ch), "SEND_IN_THREADS");

/** Whether the user may connect to the channel's voice room. */
export const canConnect = (ch: Channel | undefined): boolean => !!ch && has(permissionsIn(ch), "CONNECT");
