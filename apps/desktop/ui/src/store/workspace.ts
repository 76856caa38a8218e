import { createStore } from "./store";
import { belongsInChannel, mergeMessage, mergeMessages, removeFromList, updateInList } from "./messages";
import { toPermissions } from "../model/permissions";
import type {
  Channel, ChannelModeration, ClientDevice, Me, Member, Message, NamedItem, OrgUnit, ReadState, ReadyPayload,
  Role, ServerEvent, UserGroup, Uuid, VoiceParticipant,
} from "../model/types";

export type Phase = "boot" | "login" | "app";
export type Conn = "connecting" | "connected" | "disconnected";
export type History = "loading" | "partial" | "complete";
export type Panel = { kind: "thread"; channelId: Uuid; rootId: Uuid } | { kind: string; channelId?: Uuid; [k: string]: unknown };
type ById<T> = Record<Uuid, T>;
type Item = { id: Uuid; [k: string]: unknown };

export interface WorkspaceState {
  phase: Phase;
  loginNotice: string | null;
  serverUrl: string;
  me: Me | null;
  conn: Conn;
  connRetry: { attempt: number; at: number } | null;
  localIdle: boolean;
  channels: ById<Channel>;
  members: ById<Member>;
  roles: ById<Role>;
  groups: ById<UserGroup>;
  orgUnits: OrgUnit[];
  sections: NamedItem[];
  categories: NamedItem[];
  commands: unknown[];
  saved: ById<Item>;
  scheduled: ById<Item>;
  onlineDevices: ById<ClientDevice[]> | null;
  voice: ById<ById<VoiceParticipant>>;
  channelMod: ById<ChannelModeration>;
  messages: ById<Message[]>;
  history: ById<History>;
  detached: ById<true>;
  threads: ById<{ messages: Message[]; loading: boolean }>;
  replyTargets: ById<Message>;
  reads: ById<ReadState>;
  readMarker: ById<Uuid | null>;
  dmReceipts: ById<Uuid>;
  unreadThreads: ById<true>;
  threadBadges: ById<[Uuid, number]>;
  following: ById<boolean>;
  activityUnseen: number;
  typing: ById<ById<number>>;
  voiceUnseen: ById<Uuid[]>;
  ephemeral: ById<Message[]>;
  channelMembers: ById<Uuid[]>;
  noticeRevision: number;
  approvalRevision: number;
  leaveCalendarRevision: number;
  approvalsEnabled: boolean;
  activeId: Uuid | null;
  view: { kind: string; [k: string]: unknown };
  panel: Panel | null;
  modal: unknown;
  highlight: Uuid | null;
}

export function initialWorkspace(): WorkspaceState {
  return {
    phase: "boot", loginNotice: null, serverUrl: "", me: null,
    conn: "connecting", connRetry: null, localIdle: false,
    channels: {}, members: {}, roles: {}, groups: {}, orgUnits: [], sections: [], categories: [], commands: [],
    saved: {}, scheduled: {}, onlineDevices: null, voice: {}, channelMod: {},
    messages: {}, history: {}, detached: {}, threads: {}, replyTargets: {},
    reads: {}, readMarker: {}, dmReceipts: {}, unreadThreads: {}, threadBadges: {}, following: {}, activityUnseen: 0,
    typing: {}, voiceUnseen: {}, ephemeral: {}, channelMembers: {},
    noticeRevision: 0, approvalRevision: 0, leaveCalendarRevision: 0, approvalsEnabled: false,
    activeId: null, view: { kind: "channel" }, panel: null, modal: null, highlight: null,
  };
}

// ---- the small feature stores the workspace consults ----

/** Hidden direct messages: channel id → message id up to which it is hidden (forward only). */
export const hiddenStore = createStore<{ upTo: ById<Uuid> }>({ upTo: {} });
/** Blocked users. */
export const blockedStore = createStore<{ users: ById<true> }>({ users: {} });

export function hideUpTo(channelId: Uuid, messageId: Uuid): void {
  const cur = hiddenStore.get().upTo[channelId];
  if (cur && cur >= messageId) return;
  hiddenStore.set((s) => ({ upTo: { ...s.upTo, [channelId]: messageId } }));
}

function resetFeatureStores(): void {
  hiddenStore.replace({ upTo: {} });
  blockedStore.replace({ users: {} });
}

// ---- what the store needs from outside, replaceable in tests ----

export interface WorkspaceEnv {
  now(): number;
  /** The window has focus and is not hidden. */
  attentive(): boolean;
  listMessages(channelId: Uuid, page: { before?: Uuid; after?: Uuid; around?: Uuid }): Promise<Message[]>;
  loadThread(channelId: Uuid, rootId: Uuid): Promise<Message[]>;
  reloadHiddenAndBlocked(): Promise<void>;
}

export const env: WorkspaceEnv = {
  now: () => Date.now(),
  attentive: () => typeof document === "undefined" || (document.hasFocus() && document.visibilityState === "visible"),
  listMessages: () => Promise.resolve([]),
  loadThread: () => Promise.resolve([]),
  reloadHiddenAndBlocked: () => Promise.resolve(),
};

/** Handlers of the event kinds that belong to feature stores (voice notes, tasks, ...). */
export const featureSinks = new Map<string, (d: unknown) => void>();

export const workspace = createStore<WorkspaceState>(initialWorkspace());

// ---- derived values every view uses ----

const byId = <T extends { id: Uuid }>(list: readonly T[] | undefined): ById<T> =>
  Object.fromEntries((list ?? []).map((x) => [x.id, x]));

const without = <T>(map: ById<T>, key: Uuid): ById<T> => {
  if (!(key in map)) return map;
  const { [key]: _, ...rest } = map;
  return rest;
};

export function myPermissions(s: Pick<WorkspaceState, "me">): bigint {
  return s.me ? toPermissions(s.me.permissions) : 0n;
}

export type Presence = "active" | "away" | "dnd" | "offline";

export function presenceOf(m: Member, now: number): Presence | null {
  if (m.user.is_bot) return null;
  if (!m.online) return "offline";
  const dnd = m.profile.dnd_until ? Date.parse(m.profile.dnd_until) : NaN;
  if (!Number.isNaN(dnd) && dnd > now) return "dnd";
  if (m.auto_away || m.profile.away) return "away";
  return "active";
}

export function isUnread(r: ReadState | undefined): boolean {
  if (!r || r.unread_count === 0 || !r.last_message_id) return false;
  return !r.last_read_id || r.last_message_id > r.last_read_id;
}

export function mentionCount(r: ReadState | undefined): number {
  return r && isUnread(r) ? Math.min(r.mention_count ?? 0, r.unread_count ?? Infinity) : 0;
}

export function dmCount(r: ReadState | undefined): number {
  if (!r || !isUnread(r)) return 0;
  return typeof r.unread_count === "number" ? r.unread_count : Math.max(1, r.mention_count ?? 0);
}

/** A direct message is listed only while its last message is newer than where it was hidden. */
export function dmListed(channelId: Uuid, s: Pick<WorkspaceState, "reads">, hidden: ById<Uuid>): boolean {
  const upTo = hidden[channelId];
  if (!upTo) return true;
  const last = s.reads[channelId]?.last_message_id;
  return !!last && last > upTo;
}

export function trayTotal(s: WorkspaceState, hidden: ById<Uuid>): number {
  const qualifies = (id: Uuid) => {
    const ch = s.channels[id];
    if (!ch || !ch.membership || ch.membership.muted) return false;
    return ch.kind !== "dm" || dmListed(id, s, hidden);
  };
  let total = 0;
  for (const ch of Object.values(s.channels)) {
    if (!qualifies(ch.id)) continue;
    total += ch.kind === "dm" ? dmCount(s.reads[ch.id]) : mentionCount(s.reads[ch.id]);
  }
  for (const root of Object.keys(s.unreadThreads)) {
    const badge = s.threadBadges[root];
    if (badge && qualifies(badge[0])) total += badge[1];
  }
  return total;
}

function firstTextChannel(channels: ById<Channel>): Uuid | null {
  const mine = Object.values(channels)
    .filter((c) => c.kind === "text" && c.membership)
    .sort((a, b) => a.position - b.position || a.name.localeCompare(b.name, "ko"));
  return mine[0]?.id ?? null;
}

function lookingAt(s: WorkspaceState, channelId: Uuid): boolean {
  return s.activeId === channelId && s.view.kind === "channel" && env.attentive();
}

// ---- event application ----

type Patch = Partial<WorkspaceState>;
type Handler = (s: WorkspaceState, d: any) => Patch;

function mapThreads(s: WorkspaceState, f: (root: Uuid, msgs: Message[]) => readonly Message[]): Patch {
  let changed = false;
  const threads: WorkspaceState["threads"] = {};
  for (const [root, t] of Object.entries(s.threads)) {
    const next = f(root, t.messages);
    if (next !== t.messages) changed = true;
    threads[root] = next === t.messages ? t : { ...t, messages: [...next] };
  }
  return changed ? { threads } : {};
}

function mapChannelList(s: WorkspaceState, channelId: Uuid, f: (msgs: Message[]) => readonly Message[]): Patch {
  const list = s.messages[channelId];
  if (!list) return {};
  const next = f(list);
  return next === list ? {} : { messages: { ...s.messages, [channelId]: [...next] } };
}

function applyReady(s: WorkspaceState, d: ReadyPayload): Patch {
  const channels = byId(d.channels);
  const voice: WorkspaceState["voice"] = {};
  for (const p of d.voice ?? []) voice[p.channel_id] = { ...voice[p.channel_id], [p.user_id]: p };
  const activeId = s.activeId && channels[s.activeId] ? s.activeId : firstTextChannel(channels);
  return {
    me: d.me,
    channels,
    members: Object.fromEntries(d.members.map((m) => [m.user.id, m])),
    onlineDevices: d.online_devices ?? {},
    roles: byId(d.roles),
    voice,
    channelMod: Object.fromEntries((d.channel_moderation ?? []).map((m) => [m.channel_id, m])),
    reads: Object.fromEntries(d.reads.map((r) => [r.channel_id, r])),
    dmReceipts: { ...(d.dm_receipts ?? {}) },
    sections: d.sections,
    categories: d.categories ?? [],
    groups: byId(d.groups),
    orgUnits: d.org_units ?? [],
    commands: d.commands,
    saved: byId(d.saved),
    scheduled: byId(d.scheduled),
    unreadThreads: Object.fromEntries(d.unread_threads.map((id) => [id, true as const])),
    threadBadges: { ...(d.thread_badges ?? {}) },
    activityUnseen: d.activity_unseen ?? 0,
    conn: "connected",
    connRetry: null,
    noticeRevision: s.noticeRevision + 1,
    approvalRevision: s.approvalRevision + 1,
    leaveCalendarRevision: s.leaveCalendarRevision + 1,
    activeId,
    messages: {},
    history: {},
    detached: {},
    threads: {},
    channelMembers: {},
    panel: s.panel && s.panel.channelId && !channels[s.panel.channelId] ? null : s.panel,
  };
}

function applyMessageCreate(s: WorkspaceState, m: Message): Patch {
  const ch = m.channel_id;
  const author = m.author.user_id ?? null;
  const mine = !!author && author === s.me?.user.id;
  const patch: Patch = {};

  if (author && s.typing[ch]?.[author] !== undefined) {
    patch.typing = { ...s.typing, [ch]: without(s.typing[ch]!, author) };
  }
  if (m.thread_id && s.threads[m.thread_id]) {
    const t = s.threads[m.thread_id]!;
    patch.threads = { ...s.threads, [m.thread_id]: { ...t, messages: mergeMessage(t.messages, m) } };
  }
  if (!belongsInChannel(m)) return patch;

  if (s.messages[ch] && !s.detached[ch]) patch.messages = { ...s.messages, [ch]: mergeMessage(s.messages[ch]!, m) };

  const channel = s.channels[ch];
  const prev = s.reads[ch] ?? (channel?.membership
    ? { channel_id: ch, last_message_id: null, last_read_id: null, mention_count: 0, unread_count: 0 }
    : undefined);
  const prevLast = prev?.last_message_id ?? null;
  if (prev && (!prevLast || m.id > prevLast)) {
    let next: ReadState;
    if (mine) {
      next = { ...prev, last_message_id: m.id, last_read_id: m.id, unread_count: 0, mention_count: 0 };
    } else {
      const hidden = hiddenStore.get().upTo[ch];
      const restart = !!hidden && !!prevLast && hidden >= prevLast;
      const unread = restart ? 0 : (prev.unread_count ?? 0);
      const mentions = restart ? 0 : (prev.mention_count ?? 0);
      const counts = !(author && blockedStore.get().users[author]) && !m.deleted;
      const mentioned = channel?.kind === "dm" || m.mention_everyone === true || (!!s.me && (m.mentions ?? []).includes(s.me.user.id));
      next = {
        ...prev,
        last_message_id: m.id,
        unread_count: unread + (counts ? 1 : 0),
        mention_count: mentions + (counts && mentioned ? 1 : 0),
      };
    }
    patch.reads = { ...s.reads, [ch]: next };
  }

  if (s.activeId === ch && (mine || (lookingAt(s, ch) && (s.readMarker[ch] ?? null) === prevLast))) {
    patch.readMarker = { ...s.readMarker, [ch]: m.id };
  }
  if (channel?.kind === "voice" && !lookingAt(s, ch)) {
    patch.voiceUnseen = { ...s.voiceUnseen, [ch]: [...(s.voiceUnseen[ch] ?? []), m.id] };
  }
  return patch;
}

function applyMessageUpdate(s: WorkspaceState, m: Message): Patch {
  const patch: Patch = {
    ...mapChannelList(s, m.channel_id, (list) => updateInList(list, m)),
    ...mapThreads(s, (root, msgs) => (root === m.id || msgs[0]?.reply_to === m.id || msgs.some((x) => x.id === m.id) ? updateInList(msgs, m) : msgs)),
  };
  if (m.deleted) {
    if (s.highlight === m.id) patch.highlight = null;
    const unseen = s.voiceUnseen[m.channel_id];
    if (unseen?.includes(m.id)) patch.voiceUnseen = { ...s.voiceUnseen, [m.channel_id]: unseen.filter((x) => x !== m.id) };
  }
  return patch;
}

function applyMessageDelete(s: WorkspaceState, d: { channel_id: Uuid; message_id: Uuid }): Patch {
  const id = d.message_id;
  const patch: Patch = {
    ...mapChannelList(s, d.channel_id, (list) => removeFromList(list, id)),
    ...mapThreads(s, (_root, msgs) => removeFromList(msgs, id)),
  };
  const threads = without(patch.threads ?? s.threads, id);
  if (threads !== (patch.threads ?? s.threads)) patch.threads = threads;
  if (s.unreadThreads[id]) patch.unreadThreads = without(s.unreadThreads, id);
  if (s.threadBadges[id]) patch.threadBadges = without(s.threadBadges, id);
  if (s.panel?.kind === "thread" && (s.panel as { rootId: Uuid }).rootId === id) patch.panel = null;
  return patch;
}

function setReactions(list: readonly Message[], id: Uuid, reactions: Message["reactions"]): readonly Message[] {
  return list.some((x) => x.id === id) ? list.map((x) => (x.id === id ? { ...x, reactions } : x)) : list;
}

function upsert<K extends "groups" | "saved" | "scheduled" | "roles">(key: K): Handler {
  return (s, d) => ({ [key]: { ...s[key], [d.id]: d } });
}
function remove<K extends "groups" | "saved" | "scheduled" | "roles">(key: K, field: string): Handler {
  return (s, d) => ({ [key]: without(s[key] as ById<unknown>, d[field]) });
}
function replaceList<K extends "sections" | "categories" | "orgUnits" | "commands">(key: K): Handler {
  return (_s, d) => ({ [key]: Array.isArray(d) ? d : [] });
}
const bump = (key: "noticeRevision" | "approvalRevision" | "leaveCalendarRevision"): Handler => (s) => ({ [key]: s[key] + 1 });
const none: Handler = () => ({});
const toFeature = (t: string): Handler => (_s, d) => {
  featureSinks.get(t)?.(d);
  return {};
};

let calendarTimer: ReturnType<typeof setTimeout> | null = null;
const calendarSync: Handler = () => {
  if (calendarTimer) clearTimeout(calendarTimer);
  calendarTimer = setTimeout(() => {
    calendarTimer = null;
    featureSinks.get("calendar_sync")?.(undefined);
  }, 300);
  return {};
};

function setMember(s: WorkspaceState, userId: Uuid, f: (m: Member) => Member): ById<Member> | undefined {
  const m = s.members[userId];
  return m ? { ...s.members, [userId]: f(m) } : undefined;
}

/** How each gateway event changes the workspace. Kinds not listed are ignored. */
export const EVENT_TABLE: Record<string, Handler> = {
  ready: applyReady,
  message_create: applyMessageCreate,
  message_update: applyMessageUpdate,
  message_delete: applyMessageDelete,
  reaction_update: (s, d) => ({
    ...mapChannelList(s, d.channel_id, (l) => setReactions(l, d.message_id, d.reactions)),
    ...mapThreads(s, (_r, l) => setReactions(l, d.message_id, d.reactions)),
  }),
  dm_hidden: (s, d) => {
    hideUpTo(d.channel_id, d.message_id);
    const badges = Object.fromEntries(
      Object.entries(s.threadBadges).map(([root, [ch, n]]) => [root, [ch, ch === d.channel_id ? 0 : n] as [Uuid, number]]),
    );
    return { threadBadges: badges };
  },
  read_update: (s, d: ReadState) => ({ reads: { ...s.reads, [d.channel_id]: d } }),
  dm_receipt: (s, d) => {
    const cur = s.dmReceipts[d.channel_id];
    return cur && cur >= d.message_id ? {} : { dmReceipts: { ...s.dmReceipts, [d.channel_id]: d.message_id } };
  },
  activity_update: (_s, d) => ({ activityUnseen: d.unseen }),
  thread_update: (s, d) => {
    const following = { ...s.following, [d.thread_id]: d.following };
    if (d.following && d.unread) {
      return {
        following,
        unreadThreads: { ...s.unreadThreads, [d.thread_id]: true },
        threadBadges: { ...s.threadBadges, [d.thread_id]: [d.channel_id, d.unread_count || 1] },
      };
    }
    return { following, unreadThreads: without(s.unreadThreads, d.thread_id), threadBadges: without(s.threadBadges, d.thread_id) };
  },
  sections_update: replaceList("sections"),
  categories_update: replaceList("categories"),
  org_update: replaceList("orgUnits"),
  commands_update: replaceList("commands"),
  group_upsert: upsert("groups"),
  saved_upsert: upsert("saved"),
  scheduled_upsert: upsert("scheduled"),
  role_upsert: upsert("roles"),
  group_remove: remove("groups", "group_id"),
  role_remove: remove("roles", "role_id"),
  saved_remove: remove("saved", "id"),
  scheduled_remove: remove("scheduled", "id"),
  ephemeral: (s, m: Message) => ({ ephemeral: { ...s.ephemeral, [m.channel_id]: mergeMessage(s.ephemeral[m.channel_id] ?? [], m) } }),
  channel_member_add: (s, d) => {
    const list = s.channelMembers[d.channel_id];
    if (!list || list.includes(d.user_id)) return {};
    return { channelMembers: { ...s.channelMembers, [d.channel_id]: [...list, d.user_id] } };
  },
  channel_member_remove: (s, d) => {
    const list = s.channelMembers[d.channel_id];
    if (!list || !list.includes(d.user_id)) return {};
    return { channelMembers: { ...s.channelMembers, [d.channel_id]: list.filter((u) => u !== d.user_id) } };
  },
  channel_upsert: (s, c: Channel) => ({ channels: { ...s.channels, [c.id]: c } }),
  channel_remove: (s, d) => {
    const id = d.channel_id;
    const channels = without(s.channels, id);
    const patch: Patch = {
      channels,
      messages: without(s.messages, id),
      history: without(s.history, id),
      detached: without(s.detached, id),
      reads: without(s.reads, id),
      dmReceipts: without(s.dmReceipts, id),
    };
    if (s.activeId === id) patch.activeId = firstTextChannel(channels);
    if (s.panel?.channelId === id) patch.panel = null;
    return patch;
  },
  member_upsert: (s, m: Member) => {
    const old = s.members[m.user.id];
    const patch: Patch = { members: { ...s.members, [m.user.id]: m } };
    if (old && (old.profile.org_unit_id !== m.profile.org_unit_id || old.is_disabled !== m.is_disabled)) {
      patch.leaveCalendarRevision = s.leaveCalendarRevision + 1;
    }
    return patch;
  },
  me_update: (_s, me: Me) => ({ me }),
  presence_devices: (s, d: { devices: ById<ClientDevice[]>; auto_away?: Uuid[] }) => {
    if (s.onlineDevices === null) return {};
    const devices = { ...s.onlineDevices };
    const members = { ...s.members };
    const away = new Set(d.auto_away ?? []);
    for (const [user, list] of Object.entries(d.devices)) {
      if (list.length > 0) devices[user] = list;
      else delete devices[user];
      const m = members[user];
      if (m) members[user] = { ...m, online: list.length > 0, auto_away: away.has(user) };
    }
    return { onlineDevices: devices, members };
  },
  presence_update: (s, d: { user_id: Uuid; online: boolean; auto_away?: boolean }) => {
    const members = setMember(s, d.user_id, (m) => ({ ...m, online: d.online, auto_away: d.auto_away ?? false }));
    return members ? { members } : {};
  },
  typing_start: (s, d) => {
    if (d.user_id === s.me?.user.id) return {};
    return { typing: { ...s.typing, [d.channel_id]: { ...s.typing[d.channel_id], [d.user_id]: env.now() + 8000 } } };
  },
  voice_join: (s, p: VoiceParticipant) => ({ voice: { ...s.voice, [p.channel_id]: { ...s.voice[p.channel_id], [p.user_id]: p } } }),
  voice_leave: (s, d) => {
    const room = s.voice[d.channel_id];
    if (!room || !room[d.user_id]) return {};
    return { voice: { ...s.voice, [d.channel_id]: without(room, d.user_id) } };
  },
  channel_moderation: (s, d: ChannelModeration) => ({ channelMod: { ...s.channelMod, [d.channel_id]: d } }),
  voice_note_update: toFeature("voice_note_update"),
  voice_note_line: toFeature("voice_note_line"),
  ai_suggestion: toFeature("ai_suggestion"),
  ai_suggestion_closed: toFeature("ai_suggestion_closed"),
  task_upsert: toFeature("task_upsert"),
  task_remove: toFeature("task_remove"),
  project_upsert: toFeature("project_upsert"),
  project_remove: toFeature("project_remove"),
  gtd_reviewed: toFeature("gtd_reviewed"),
  leave_calendar_sync: bump("leaveCalendarRevision"),
  approvals_sync: bump("approvalRevision"),
  notices_sync: bump("noticeRevision"),
  calendar_sync: calendarSync,
  voice_move: none,
  dm_call: none,
  client_config_changed: none,
  notify: none,
  heartbeat_ack: none,
};

/** The pure part of applying an event: the new state for the old one. */
export function reduceEvent(s: WorkspaceState, e: ServerEvent): WorkspaceState {
  const handler = EVENT_TABLE[e.t];
  if (!handler) return s;
  const patch = handler(s, e.d);
  return Object.keys(patch).length === 0 ? s : { ...s, ...patch };
}

// ---- actions ----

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
  if (s.panel?.kind === "thread") {
    const p = s.panel as { channelId: Uuid; rootId: Uuid };
    void openThread(p.channelId, p.rootId);
  }
}

export function startSession(serverUrl: string, me: Me): void {
  resetFeatureStores();
  const s = workspace.get();
  if (s.me && s.me.user.id === me.user.id) env.reloadHiddenAndBlocked().catch(() => {});
  workspace.set({ phase: "app", serverUrl, me, loginNotice: null });
}

export function toLogin(notice: string | null = null): void {
  resetFeatureStores();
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
  const s = workspace.get();
  const panel = s.panel && s.panel.kind !== "thread" && s.panel.channelId && s.panel.channelId !== channelId ? null : s.panel;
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
    const page = await env.listMessages(channelId, oldest ? { before: oldest } : {});
    const cur = workspace.get();
    const base = older ? (cur.messages[channelId] ?? []) : [];
    workspace.set({
      messages: { ...cur.messages, [channelId]: mergeMessages(base, page) },
      history: { ...cur.history, [channelId]: page.length < PAGE_SIZE ? "complete" : "partial" },
      detached: older ? cur.detached : without(cur.detached, channelId),
    });
  } catch {
    const cur = workspace.get();
    workspace.set({ history: without(cur.history, channelId) });
  }
}

export async function openThread(channelId: Uuid, rootId: Uuid): Promise<void> {
  const s = workspace.get();
  workspace.set({
    panel: { kind: "thread", channelId, rootId },
    threads: { ...s.threads, [rootId]: { messages: s.threads[rootId]?.messages ?? [], loading: true } },
  });
  try {
    const page = await env.loadThread(channelId, rootId);
    const cur = workspace.get();
    workspace.set({ threads: { ...cur.threads, [rootId]: { messages: mergeMessages(cur.threads[rootId]?.messages ?? [], page), loading: false } } });
  } catch {
    const cur = workspace.get();
    workspace.set({ threads: without(cur.threads, rootId), panel: cur.panel?.kind === "thread" ? null : cur.panel });
  }
}
