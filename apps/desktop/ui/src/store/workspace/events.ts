// How each server event changes the workspace: one handler per event kind, typed by that
// kind's payload. A handler reads the whole state and returns only the fields it changes.
import { belongsInChannel, mergeMessage, removeFromList, updateInList } from "../messages";
import type { EventKind, EventPayloads, ServerEvent } from "../../model/events";
import type { Me, Message, MessageDeletion, ReadState, Uuid } from "../../model/types";
import { firstTextChannel } from "./derived";
import { env } from "./env";
import { blockedStore, featureSinks, hiddenStore, hideUpTo } from "./features";
import { byId, without, type ById, type Patch, type WorkspaceState } from "./state";

type Handler<K extends EventKind> = (s: WorkspaceState, d: EventPayloads[K]) => Patch;
type Handlers<K extends EventKind> = { [P in K]: Handler<P> };

function lookingAt(s: WorkspaceState, channelId: Uuid): boolean {
  return s.activeId === channelId && s.view.kind === "channel" && env.attentive();
}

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

function setReactions(list: readonly Message[], id: Uuid, reactions: Message["reactions"]): readonly Message[] {
  return list.some((x) => x.id === id) ? list.map((x) => (x.id === id ? { ...x, reactions } : x)) : list;
}

// ---- the snapshot ----

function applyReady(s: WorkspaceState, d: EventPayloads["ready"]): Patch {
  const channels = byId(d.channels);
  const voice: WorkspaceState["voice"] = {};
  for (const p of d.voice) voice[p.channel_id] = { ...voice[p.channel_id], [p.user_id]: p };
  const activeId = s.activeId && channels[s.activeId] ? s.activeId : firstTextChannel(channels);
  const reads = Object.fromEntries(d.reads.map((r) => [r.channel_id, r]));
  // the channel opened by the snapshot keeps where the user had read up to, as if selected
  const readMarker =
    activeId && !(activeId in s.readMarker)
      ? { ...s.readMarker, [activeId]: reads[activeId]?.last_read_id ?? null }
      : s.readMarker;
  return {
    me: d.me,
    channels,
    members: Object.fromEntries(d.members.map((m) => [m.user.id, m])),
    onlineDevices: d.online_devices ?? {},
    roles: byId(d.roles),
    voice,
    channelMod: Object.fromEntries((d.channel_moderation ?? []).map((m) => [m.channel_id, m])),
    reads,
    readMarker,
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
    panel: s.panel?.channelId && !channels[s.panel.channelId] ? null : s.panel,
  };
}

// ---- messages and threads ----

/** The read state after a new message in its channel, or undefined when it does not change. */
function readAfter(s: WorkspaceState, m: Message, mine: boolean): ReadState | undefined {
  const ch = m.channel_id;
  const channel = s.channels[ch];
  const prev =
    s.reads[ch] ??
    (channel?.membership
      ? { channel_id: ch, last_message_id: null, last_read_id: null, mention_count: 0, unread_count: 0 }
      : undefined);
  const prevLast = prev?.last_message_id ?? null;
  if (!prev || (prevLast && m.id <= prevLast)) return undefined;
  if (mine) return { ...prev, last_message_id: m.id, last_read_id: m.id, unread_count: 0, mention_count: 0 };
  const author = m.author.user_id ?? null;
  const hidden = hiddenStore.get().upTo[ch];
  const restart = !!hidden && !!prevLast && hidden >= prevLast;
  const counts = !(author && blockedStore.get().users[author]) && !m.deleted;
  const mentioned =
    channel?.kind === "dm" || m.mention_everyone === true || (!!s.me && (m.mentions ?? []).includes(s.me.user.id));
  return {
    ...prev,
    last_message_id: m.id,
    unread_count: (restart ? 0 : (prev.unread_count ?? 0)) + (counts ? 1 : 0),
    mention_count: (restart ? 0 : prev.mention_count) + (counts && mentioned ? 1 : 0),
  };
}

function applyMessageCreate(s: WorkspaceState, m: Message): Patch {
  const ch = m.channel_id;
  const author = m.author.user_id ?? null;
  const mine = !!author && author === s.me?.user.id;
  const patch: Patch = {};

  const typingHere = s.typing[ch];
  if (author && typingHere?.[author] !== undefined) patch.typing = { ...s.typing, [ch]: without(typingHere, author) };
  const thread = m.thread_id ? s.threads[m.thread_id] : undefined;
  if (m.thread_id && thread)
    patch.threads = { ...s.threads, [m.thread_id]: { ...thread, messages: mergeMessage(thread.messages, m) } };
  if (!belongsInChannel(m)) return patch;

  const list = s.messages[ch];
  if (list && !s.detached[ch]) patch.messages = { ...s.messages, [ch]: mergeMessage(list, m) };

  const prevLast = s.reads[ch]?.last_message_id ?? null;
  const read = readAfter(s, m, mine);
  if (read) patch.reads = { ...s.reads, [ch]: read };

  if (s.activeId === ch && (mine || (lookingAt(s, ch) && (s.readMarker[ch] ?? null) === prevLast))) {
    patch.readMarker = { ...s.readMarker, [ch]: m.id };
  }
  if (s.channels[ch]?.kind === "voice" && !lookingAt(s, ch)) {
    patch.voiceUnseen = { ...s.voiceUnseen, [ch]: [...(s.voiceUnseen[ch] ?? []), m.id] };
  }
  return patch;
}

function applyMessageUpdate(s: WorkspaceState, m: Message): Patch {
  const patch: Patch = {
    ...mapChannelList(s, m.channel_id, (list) => updateInList(list, m)),
    ...mapThreads(s, (root, msgs) =>
      root === m.id || msgs[0]?.reply_to === m.id || msgs.some((x) => x.id === m.id) ? updateInList(msgs, m) : msgs,
    ),
  };
  if (m.deleted) {
    Object.assign(patch, markTargetsDeleted(s, m.id, m.deleted));
    if (s.highlight === m.id) patch.highlight = null;
    const unseen = s.voiceUnseen[m.channel_id];
    if (unseen?.includes(m.id))
      patch.voiceUnseen = { ...s.voiceUnseen, [m.channel_id]: unseen.filter((x) => x !== m.id) };
  }
  return patch;
}

/** Reply targets that answer a deleted message are marked, so sending the reply is refused. */
function markTargetsDeleted(s: WorkspaceState, id: Uuid, deleted: MessageDeletion): Patch {
  const hit = Object.entries(s.replyTargets).filter(([, m]) => m.id === id);
  if (hit.length === 0) return {};
  const replyTargets = { ...s.replyTargets };
  for (const [room, m] of hit) replyTargets[room] = { ...m, deleted };
  return { replyTargets };
}

function applyMessageDelete(s: WorkspaceState, d: EventPayloads["message_delete"]): Patch {
  const id = d.message_id;
  const patch: Patch = {
    ...mapChannelList(s, d.channel_id, (list) => removeFromList(list, id)),
    ...mapThreads(s, (_root, msgs) => removeFromList(msgs, id)),
    ...markTargetsDeleted(s, id, { deleted_at: new Date(env.now()).toISOString() }),
  };
  const threads = without(patch.threads ?? s.threads, id);
  if (threads !== (patch.threads ?? s.threads)) patch.threads = threads;
  if (s.unreadThreads[id]) patch.unreadThreads = without(s.unreadThreads, id);
  if (s.threadBadges[id]) patch.threadBadges = without(s.threadBadges, id);
  if (s.panel?.kind === "thread" && s.panel.rootId === id) patch.panel = null;
  return patch;
}

const messageEvents: Handlers<
  "message_create" | "message_update" | "message_delete" | "reaction_update" | "ephemeral" | "typing_start"
> = {
  message_create: applyMessageCreate,
  message_update: applyMessageUpdate,
  message_delete: applyMessageDelete,
  reaction_update: (s, d) => ({
    ...mapChannelList(s, d.channel_id, (l) => setReactions(l, d.message_id, d.reactions)),
    ...mapThreads(s, (_r, l) => setReactions(l, d.message_id, d.reactions)),
  }),
  ephemeral: (s, m) => ({
    ephemeral: { ...s.ephemeral, [m.channel_id]: mergeMessage(s.ephemeral[m.channel_id] ?? [], m) },
  }),
  typing_start: (s, d) => {
    if (d.user_id === s.me?.user.id) return {};
    return { typing: { ...s.typing, [d.channel_id]: { ...s.typing[d.channel_id], [d.user_id]: env.now() + 8000 } } };
  },
};

// ---- reading state ----

const readingEvents: Handlers<"dm_hidden" | "read_update" | "dm_receipt" | "activity_update" | "thread_update"> = {
  dm_hidden: (s, d) => {
    hideUpTo(d.channel_id, d.message_id);
    const badges = Object.fromEntries(
      Object.entries(s.threadBadges).map(([root, [ch, n]]) => [
        root,
        [ch, ch === d.channel_id ? 0 : n] as [Uuid, number],
      ]),
    );
    return { threadBadges: badges };
  },
  read_update: (s, d) => ({ reads: { ...s.reads, [d.channel_id]: d } }),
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
    return {
      following,
      unreadThreads: without(s.unreadThreads, d.thread_id),
      threadBadges: without(s.threadBadges, d.thread_id),
    };
  },
};

// ---- the directory: channels, people, roles and lists ----

type Keyed = "groups" | "saved" | "scheduled" | "roles";
function upsert(key: Keyed) {
  return (s: WorkspaceState, d: { id: Uuid }): Patch => ({ [key]: { ...s[key], [d.id]: d } });
}
function remove<F extends string>(key: Keyed, field: F) {
  return (s: WorkspaceState, d: Record<F, Uuid>): Patch => ({ [key]: without(s[key] as ById<unknown>, d[field]) });
}
function replaceList<K extends "sections" | "categories" | "orgUnits" | "commands">(key: K) {
  return (_s: WorkspaceState, d: WorkspaceState[K]): Patch => ({ [key]: Array.isArray(d) ? d : [] });
}

function setMembership(s: WorkspaceState, d: EventPayloads["channel_member_add"], present: boolean): Patch {
  const list = s.channelMembers[d.channel_id];
  if (!list || list.includes(d.user_id) === present) return {};
  const next = present ? [...list, d.user_id] : list.filter((u) => u !== d.user_id);
  return { channelMembers: { ...s.channelMembers, [d.channel_id]: next } };
}

const directoryEvents: Handlers<
  | "sections_update"
  | "categories_update"
  | "org_update"
  | "commands_update"
  | "group_upsert"
  | "saved_upsert"
  | "scheduled_upsert"
  | "role_upsert"
  | "group_remove"
  | "role_remove"
  | "saved_remove"
  | "scheduled_remove"
  | "channel_member_add"
  | "channel_member_remove"
  | "channel_upsert"
  | "channel_remove"
  | "member_upsert"
  | "me_update"
  | "presence_devices"
  | "presence_update"
  | "voice_join"
  | "voice_leave"
  | "channel_moderation"
> = {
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
  channel_member_add: (s, d) => setMembership(s, d, true),
  channel_member_remove: (s, d) => setMembership(s, d, false),
  channel_upsert: (s, c) => ({ channels: { ...s.channels, [c.id]: c } }),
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
  member_upsert: (s, m) => {
    const old = s.members[m.user.id];
    const patch: Patch = { members: { ...s.members, [m.user.id]: m } };
    // The signed-in user's own record changes with it (a renamed profile shows at once).
    if (s.me && s.me.user.id === m.user.id) patch.me = { ...s.me, user: m.user };
    if (old && (old.profile.org_unit_id !== m.profile.org_unit_id || old.is_disabled !== m.is_disabled)) {
      patch.leaveCalendarRevision = s.leaveCalendarRevision + 1;
    }
    return patch;
  },
  me_update: (_s, me: Me) => ({ me }),
  presence_devices: (s, d) => {
    if (s.onlineDevices === null) return {};
    let devices = { ...s.onlineDevices };
    const members = { ...s.members };
    const away = new Set(d.auto_away ?? []);
    for (const [user, list] of Object.entries(d.devices)) {
      if (list.length > 0) devices[user] = list;
      else devices = without(devices, user);
      const m = members[user];
      if (m) members[user] = { ...m, online: list.length > 0, auto_away: away.has(user) };
    }
    return { onlineDevices: devices, members };
  },
  presence_update: (s, d) => {
    const m = s.members[d.user_id];
    return m
      ? { members: { ...s.members, [d.user_id]: { ...m, online: d.online, auto_away: d.auto_away ?? false } } }
      : {};
  },
  voice_join: (s, p) => ({ voice: { ...s.voice, [p.channel_id]: { ...s.voice[p.channel_id], [p.user_id]: p } } }),
  voice_leave: (s, d) => {
    const room = s.voice[d.channel_id];
    if (!room?.[d.user_id]) return {};
    return { voice: { ...s.voice, [d.channel_id]: without(room, d.user_id) } };
  },
  channel_moderation: (s, d) => ({ channelMod: { ...s.channelMod, [d.channel_id]: d } }),
};

// ---- events the workspace only passes on, counts, or ignores ----

const toFeature =
  (t: EventKind) =>
  (_s: WorkspaceState, d: unknown): Patch => {
    featureSinks.get(t)?.(d);
    return {};
  };
const bump =
  (key: "noticeRevision" | "approvalRevision" | "leaveCalendarRevision") =>
  (s: WorkspaceState): Patch => ({ [key]: s[key] + 1 });
const none = (): Patch => ({});

let calendarTimer: ReturnType<typeof setTimeout> | null = null;
function calendarSync(): Patch {
  if (calendarTimer) clearTimeout(calendarTimer);
  calendarTimer = setTimeout(() => {
    calendarTimer = null;
    featureSinks.get("calendar_sync")?.(undefined);
  }, 300);
  return {};
}

type Passed = Exclude<
  EventKind,
  "ready" | keyof typeof messageEvents | keyof typeof readingEvents | keyof typeof directoryEvents
>;

const passedEvents: Handlers<Passed> = {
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

/** Every event kind the interface knows, with its handler; the compiler checks that none is missing. */
export const EVENT_TABLE: Handlers<EventKind> = {
  ready: applyReady,
  ...messageEvents,
  ...readingEvents,
  ...directoryEvents,
  ...passedEvents,
};

/** A pushed value as a server event, or null when it is not one of the kinds above. */
export function toServerEvent(value: unknown): ServerEvent | null {
  if (!value || typeof value !== "object") return null;
  const t = (value as { t?: unknown }).t;
  if (typeof t !== "string" || !Object.hasOwn(EVENT_TABLE, t)) return null;
  return value as ServerEvent;
}

/** The pure part of applying an event: the new state for the old one. */
export function reduceEvent(s: WorkspaceState, e: ServerEvent): WorkspaceState {
  const handler = EVENT_TABLE[e.t] as (s: WorkspaceState, d: unknown) => Patch;
  const patch = handler(s, e.d);
  return Object.keys(patch).length === 0 ? s : { ...s, ...patch };
}
