import { beforeEach, describe, expect, it, vi } from "vitest";
import { commandCase, gatewayEvent } from "./fixtures";
import { installFake } from "./fake";
import {
  EVENT_TABLE,
  applyEvent,
  toServerEvent,
  blockedStore,
  dmCount,
  dmListed,
  env,
  featureSinks,
  hiddenStore,
  initialWorkspace,
  isUnread,
  loadHistory,
  mentionCount,
  openThread,
  presenceOf,
  reduceEvent,
  select,
  setConn,
  setRetry,
  startSession,
  toLogin,
  trayTotal,
  workspace,
  type WorkspaceState,
} from "../../src/store/workspace";
import { mergeMessage, mergeMessages, replyPreviewOf, updateInList, v7Time } from "../../src/store/messages";
import type { Member, Message, ReadState } from "../../src/model/types";
import type { EventKind, ServerEvent } from "../../src/model/events";
import { invokeAndApply, STALE, type AppliedCommand } from "../../src/store/workspace";

const ready = gatewayEvent("ready");
const snapshot = ready.d;
const ME = snapshot.me.user.id as string;
const U2 = snapshot.members[1].user.id as string;
const [GEN, DEV, DM, VOICE] = (snapshot.channels as { id: string }[]).map((c) => c.id) as [
  string,
  string,
  string,
  string,
];
const M1 = "01973c5e-8a00-7000-8000-000000000001";
const M2 = "01973c5e-8b00-7000-8000-000000000002";
const M3 = "01973c5e-8c00-7000-8000-000000000003";
const DELETION = { deleted_at: "2026-06-02T02:00:00Z", deleted_by: U2 };

const msg = (id: string, ch: string, author: string | null, extra: Partial<Message> = {}): Message => ({
  id,
  channel_id: ch,
  author: { user_id: author, name: author === ME ? "김민지" : "박준호", is_bot: false },
  content: `message ${id.slice(-2)}`,
  created_at: "2026-06-02T01:00:00Z",
  ...extra,
});

/** The workspace after the ready snapshot, with the general channel open and loaded. */
function loaded(): WorkspaceState {
  let s: WorkspaceState = { ...initialWorkspace(), phase: "app" };
  s = reduceEvent(s, ready);
  return {
    ...s,
    activeId: GEN,
    messages: {
      [GEN]: [
        msg(M1, GEN, ME, { thread: { reply_count: 1, participant_ids: [U2] } }),
        msg(M2, GEN, U2, { reply_to: M1 }),
      ],
    },
    threads: {
      [M1]: { messages: [msg("01973c5e-8a10-7000-8000-0000000000a1", GEN, U2, { thread_id: M1 })], loading: false },
    },
    channelMembers: { [GEN]: [ME] },
    readMarker: { [GEN]: M1 },
    panel: { kind: "thread", channelId: GEN, rootId: M1 },
    highlight: M2,
  };
}

beforeEach(() => {
  hiddenStore.replace({ upTo: {} });
  blockedStore.replace({ users: {} });
  featureSinks.clear();
  env.now = () => 1_000_000;
  env.attentive = () => true;
});

describe("ready snapshot", () => {
  it("rebuilds the workspace and keeps what survives a reconnect", () => {
    const before = { ...loaded(), conn: "disconnected" as const, connRetry: { attempt: 2, at: 5 }, noticeRevision: 4 };
    const s = reduceEvent(before, ready);
    expect(s.me).toEqual(snapshot.me);
    expect(Object.keys(s.channels)).toEqual([GEN, DEV, DM, VOICE]);
    expect(Object.keys(s.members)).toEqual([ME, U2]);
    expect(s.onlineDevices).toEqual(snapshot.online_devices);
    expect(s.voice[VOICE]![U2]!.joined_at).toBe("2026-06-02T01:00:00Z");
    expect(s.channelMod[VOICE]).toEqual(snapshot.channel_moderation[0]);
    expect(s.reads[DM]!.mention_count).toBe(1);
    expect(s.dmReceipts).toEqual({ [DM]: M2 });
    expect(s.unreadThreads).toEqual({ [M1]: true });
    expect(s.threadBadges).toEqual({ [M1]: [GEN, 2] });
    expect(s.activityUnseen).toBe(2);
    expect([s.conn, s.connRetry]).toEqual(["connected", null]);
    expect([s.noticeRevision, s.approvalRevision, s.leaveCalendarRevision]).toEqual([5, 2, 2]);
    expect([s.messages, s.threads, s.history, s.channelMembers]).toEqual([{}, {}, {}, {}]);
    expect(s.activeId).toBe(GEN);
    expect(s.panel).toEqual(before.panel);
  });

  it("opens the first text channel the user belongs to when the open one is gone", () => {
    const s = reduceEvent({ ...initialWorkspace(), activeId: "0190a1b2-1000-4000-8000-00000000dead" }, ready);
    expect(s.activeId).toBe(GEN);
  });

  it("takes the defaults for the optional parts of the snapshot", () => {
    const {
      online_devices,
      channel_moderation,
      dm_receipts,
      categories,
      org_units,
      activity_unseen,
      thread_badges,
      ...rest
    } = snapshot;
    const s = reduceEvent(initialWorkspace(), { t: "ready", d: rest });
    expect([
      s.onlineDevices,
      s.channelMod,
      s.dmReceipts,
      s.categories,
      s.orgUnits,
      s.activityUnseen,
      s.threadBadges,
    ]).toEqual([{}, {}, {}, [], [], 0, {}]);
  });

  it("reloads the open channel's history after applying it", async () => {
    const page = [msg(M1, GEN, ME)];
    env.listMessages = vi.fn().mockResolvedValue(page);
    env.reloadHiddenAndBlocked = vi.fn().mockResolvedValue(undefined);
    workspace.replace({ ...initialWorkspace(), phase: "app" });
    applyEvent(ready);
    await vi.waitFor(() => expect(workspace.get().messages[GEN]).toEqual(page));
    expect(env.listMessages).toHaveBeenCalledWith(GEN, {});
    expect(env.reloadHiddenAndBlocked).toHaveBeenCalledOnce();
    expect(workspace.get().history[GEN]).toBe("complete");
  });

  it("loads the open channel again when its page was asked for just before the session began", async () => {
    // the gateway's first snapshot can reach the page before the sign-in's own answer does
    const page = [msg(M1, GEN, ME)];
    let answerFirst: (p: Message[]) => void = () => {};
    env.listMessages = vi
      .fn()
      .mockImplementationOnce(() => new Promise<Message[]>((r) => (answerFirst = r)))
      .mockResolvedValue(page);
    env.reloadHiddenAndBlocked = vi.fn().mockResolvedValue(undefined);
    workspace.replace({ ...initialWorkspace(), phase: "login" });
    applyEvent(ready);
    expect(workspace.get().history[GEN]).toBe("loading");
    startSession("https://chat.example", snapshot.me);
    answerFirst([msg(M2, GEN, U2)]);
    await vi.waitFor(() => expect(workspace.get().messages[GEN]).toEqual(page));
    expect(env.listMessages).toHaveBeenCalledTimes(2);
    expect(workspace.get().history[GEN]).toBe("complete");
  });
});

/** The event kinds the workspace hands to the feature stores that own them. */
const FEATURE_KINDS = [
  "voice_note_update",
  "voice_note_line",
  "ai_suggestion",
  "ai_suggestion_closed",
  "task_upsert",
  "task_remove",
  "project_upsert",
  "project_remove",
  "gtd_reviewed",
] as const;

type Check = (after: WorkspaceState, before: WorkspaceState) => void;

// One row per gateway event kind: the fixture payload (optionally adjusted) applied to the
// loaded workspace, and what must have changed.
const TABLE: [EventKind, Check, ((d: any) => any)?][] = [
  [
    "message_create",
    (a) => {
      expect(a.messages[GEN]!.map((m) => m.id)).toEqual([M1, M2, M3]);
      expect(a.reads[GEN]).toMatchObject({ last_message_id: M3, unread_count: 2, mention_count: 1 });
      expect(a.readMarker[GEN]).toBe(M1);
    },
  ],
  [
    "message_update",
    (a) => {
      expect(a.messages[GEN]![1]!.content).toBe("반갑습니다 (수정)");
      expect(a.highlight).toBe(M2);
    },
  ],
  [
    "message_delete",
    (a) => {
      expect(a.messages[GEN]!.map((m) => m.id)).toEqual([M1]);
    },
  ],
  ["channel_upsert", (a) => expect(a.channels[DEV]!.topic).toBe("새 주제")],
  [
    "channel_remove",
    (a) => {
      expect(a.channels[DEV]).toBeUndefined();
      expect(a.activeId).toBe(GEN);
    },
  ],
  [
    "member_upsert",
    (a, b) => {
      expect(a.members[U2]!.profile.org_unit_id).toBeNull();
      expect(a.leaveCalendarRevision).toBe(b.leaveCalendarRevision + 1);
    },
  ],
  ["role_upsert", (a) => expect(a.roles[Object.keys(a.roles)[0]!]!.permissions).toBe(4295228416)],
  ["role_remove", (a) => expect(a.roles).toEqual({})],
  ["me_update", (a) => expect(a.me!.invisible).toBe(true)],
  ["presence_update", (a) => expect(a.members[U2]).toMatchObject({ online: true, auto_away: true })],
  [
    "presence_devices",
    (a) => {
      expect(a.onlineDevices).toEqual({ [ME]: ["desktop", "web"] });
      expect(a.members[U2]).toMatchObject({ online: false, auto_away: false });
      expect(a.members[ME]).toMatchObject({ online: true, auto_away: true });
    },
  ],
  ["typing_start", (a) => expect(a.typing[GEN]).toEqual({ [U2]: 1_008_000 })],
  ["voice_join", (a) => expect(Object.keys(a.voice[VOICE]!).sort()).toEqual([ME, U2].sort())],
  ["voice_leave", (a) => expect(a.voice[VOICE]).toEqual({})],
  ["channel_moderation", (a) => expect(a.channelMod[VOICE]!.voice_approval).toBe(true)],
  [
    "reaction_update",
    (a) => expect(a.messages[GEN]![0]!.reactions).toEqual([{ emoji: "👍", count: 2, user_ids: [ME, U2] }]),
  ],
  ["channel_member_add", (a) => expect(a.channelMembers[GEN]).toEqual([ME, U2])],
  ["channel_member_remove", (a) => expect(a.channelMembers[GEN]).toEqual([ME])],
  ["group_upsert", (a) => expect(Object.values(a.groups)[0]!.member_ids).toEqual([ME])],
  ["group_remove", (a) => expect(a.groups).toEqual({})],
  ["org_update", (a) => expect(a.orgUnits.map((u) => u.name)).toEqual(["플랫폼본부"])],
  ["commands_update", (a) => expect(a.commands).toHaveLength(2)],
  ["read_update", (a) => expect(a.reads[GEN]).toMatchObject({ last_read_id: M2, unread_count: 0 })],
  ["dm_receipt", (a) => expect(a.dmReceipts[DM]).toBe(M3)],
  [
    "dm_hidden",
    (a) => {
      expect(hiddenStore.get().upTo[DM]).toBe(M3);
      expect(a.threadBadges[M1]).toEqual([GEN, 2]);
    },
  ],
  ["activity_update", (a) => expect(a.activityUnseen).toBe(5)],
  [
    "thread_update",
    (a) => {
      expect(a.following[M1]).toBe(true);
      expect(a.threadBadges[M1]).toEqual([GEN, 3]);
    },
  ],
  ["sections_update", (a) => expect(a.sections.map((x) => x.name)).toEqual(["중요"])],
  ["categories_update", (a) => expect(a.categories.map((x) => x.name)).toEqual(["프로젝트"])],
  ["saved_upsert", (a) => expect(Object.values(a.saved)[0]!.message_id).toBe(M2)],
  ["saved_remove", (a) => expect(a.saved).toEqual({})],
  ["scheduled_upsert", (a) => expect(Object.values(a.scheduled)[0]!.content).toBe("모레 회의")],
  ["scheduled_remove", (a) => expect(a.scheduled).toEqual({})],
  ["ephemeral", (a) => expect(a.ephemeral[GEN]!.map((m) => m.content)).toEqual(["이 명령은 나에게만 보입니다."])],
  ["leave_calendar_sync", (a, b) => expect(a.leaveCalendarRevision).toBe(b.leaveCalendarRevision + 1)],
  ["approvals_sync", (a, b) => expect(a.approvalRevision).toBe(b.approvalRevision + 1)],
  ["notices_sync", (a, b) => expect(a.noticeRevision).toBe(b.noticeRevision + 1)],
  ...[
    "voice_move",
    "dm_call",
    "client_config_changed",
    "notify",
    "heartbeat_ack",
    "calendar_sync",
    ...FEATURE_KINDS,
  ].map((t) => [t, (a: WorkspaceState, b: WorkspaceState) => expect(a).toBe(b)] as [EventKind, Check]),
];

describe("gateway events", () => {
  it("the table names every kind the store handles", () => {
    expect(new Set(TABLE.map(([t]) => t))).toEqual(new Set(Object.keys(EVENT_TABLE).filter((t) => t !== "ready")));
  });

  it.each(TABLE)("%s", (t, check, adjust) => {
    const before = loaded();
    const e = gatewayEvent(t);
    const after = reduceEvent(before, adjust ? ({ t, d: adjust(e.d) } as ServerEvent) : (e as ServerEvent));
    check(after, before);
  });

  it("hands feature-store events to their store", () => {
    const got: [string, unknown][] = [];
    for (const t of FEATURE_KINDS) {
      featureSinks.set(t, (d) => got.push([t, d]));
      reduceEvent(loaded(), gatewayEvent(t));
    }
    expect(got.map(([t]) => t)).toHaveLength(9);
    expect(got.find(([t]) => t === "gtd_reviewed")![1]).toEqual({ at: "2026-06-02T09:00:00Z" });
  });

  it("reloads calendars once, 300 ms after the last calendar_sync", () => {
    vi.useFakeTimers();
    const sink = vi.fn();
    featureSinks.set("calendar_sync", sink);
    const s = loaded();
    reduceEvent(s, { t: "calendar_sync", d: null });
    vi.advanceTimersByTime(200);
    reduceEvent(s, { t: "calendar_sync", d: null });
    vi.advanceTimersByTime(299);
    expect(sink).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(sink).toHaveBeenCalledOnce();
    vi.useRealTimers();
  });

  it.each([
    ["an unknown kind", { t: "signal", d: {} }],
    ["an inherited name", { t: "toString", d: {} }],
    ["no kind", { d: {} }],
    ["not an object", "ready"],
  ])("does not take %s for a server event", (_name, value) => {
    expect(toServerEvent(value)).toBeNull();
  });

  it("takes every fixture event for a server event", () => {
    expect(toServerEvent(ready)).toBe(ready);
  });
});

describe("message_create", () => {
  const create = (s: WorkspaceState, m: Message) => reduceEvent(s, { t: "message_create", d: m });

  it("a thread reply not shown in the channel touches only the thread and typing", () => {
    const s = { ...loaded(), typing: { [GEN]: { [U2]: 5 } } };
    const reply = msg(M3, GEN, U2, { thread_id: M1 });
    const a = create(s, reply);
    expect(a.threads[M1]!.messages.map((m) => m.id)).toContain(M3);
    expect(a.typing[GEN]).toEqual({});
    expect(a.messages).toBe(s.messages);
    expect(a.reads).toBe(s.reads);
  });

  it("an own message zeroes the counts and moves the read marker even without focus", () => {
    env.attentive = () => false;
    const a = create(loaded(), msg(M3, GEN, ME));
    expect(a.reads[GEN]).toMatchObject({ last_message_id: M3, last_read_id: M3, unread_count: 0, mention_count: 0 });
    expect(a.readMarker[GEN]).toBe(M3);
  });

  it.each([
    ["plain message", GEN, {}, 2, 0],
    ["mention of the user", GEN, { mentions: [ME] }, 2, 1],
    ["@everyone", GEN, { mention_everyone: true }, 2, 1],
    ["direct message counts as a mention", DM, {}, 2, 2],
    ["deleted message", GEN, { deleted: DELETION }, 1, 0],
  ] as const)("counts: %s", (_n, ch, extra, unread, mentions) => {
    const a = create(loaded(), msg(M3.replace("8c00", "9c00"), ch, U2, extra as Partial<Message>));
    expect([a.reads[ch]!.unread_count, a.reads[ch]!.mention_count]).toEqual([unread, mentions]);
  });

  it("does not count a blocked author, and restarts counts after a hidden conversation", () => {
    blockedStore.replace({ users: { [U2]: true } });
    expect(create(loaded(), msg(M3, GEN, U2, { mentions: [ME] })).reads[GEN]).toMatchObject({
      unread_count: 1,
      mention_count: 0,
    });
    blockedStore.replace({ users: {} });
    hiddenStore.replace({ upTo: { [DM]: M3 } });
    const later = "01973c5e-9000-7000-8000-000000000009";
    expect(create(loaded(), msg(later, DM, U2)).reads[DM]).toMatchObject({
      unread_count: 1,
      mention_count: 1,
      last_message_id: later,
    });
  });

  it("an older message than the last one leaves the read state alone", () => {
    const s = loaded();
    const a = create(s, msg("01973c5e-8000-7000-8000-000000000000", GEN, U2));
    expect(a.reads).toBe(s.reads);
    expect(a.messages[GEN]!.map((m) => m.id)[0]).toBe("01973c5e-8000-7000-8000-000000000000");
  });

  it("moves the marker for others' messages only while the user looks with the marker at the end", () => {
    const s = { ...loaded(), readMarker: { [GEN]: M2 } };
    expect(create(s, msg(M3, GEN, U2)).readMarker[GEN]).toBe(M3);
    env.attentive = () => false;
    expect(create(s, msg(M3, GEN, U2)).readMarker[GEN]).toBe(M2);
  });

  it("a detached list is not extended; a voice channel not looked at records the message as unseen", () => {
    const s = { ...loaded(), detached: { [GEN]: true as const }, messages: { ...loaded().messages, [VOICE]: [] } };
    expect(create(s, msg(M3, GEN, U2)).messages[GEN]).toHaveLength(2);
    expect(create(s, msg(M3, VOICE, U2)).voiceUnseen[VOICE]).toEqual([M3]);
  });
});

describe("message updates and deletes", () => {
  it("a deleted root with replies stays; a deleted plain message leaves and clears the highlight", () => {
    const s = loaded();
    const root = reduceEvent(s, {
      t: "message_update",
      d: msg(M1, GEN, ME, { deleted: DELETION, thread: { reply_count: 1, participant_ids: [] } }),
    });
    expect(root.messages[GEN]!.map((m) => m.id)).toEqual([M1, M2]);
    expect(root.messages[GEN]![1]!.reply_preview).toBeNull();
    const plain = reduceEvent(s, { t: "message_update", d: msg(M2, GEN, U2, { deleted: DELETION }) });
    expect(plain.messages[GEN]!.map((m) => m.id)).toEqual([M1]);
    expect(plain.highlight).toBeNull();
  });

  it("a lower poll version keeps the poll shown", () => {
    const poll = (version: number, counts: number[]) =>
      msg(M1, GEN, ME, { chat_tool: { kind: "poll", version, counts } });
    const list = [poll(5, [3, 1])];
    expect(updateInList(list, poll(4, [1, 0]))[0]!.chat_tool).toEqual({ kind: "poll", version: 5, counts: [3, 1] });
    expect(updateInList(list, poll(6, [4, 1]))[0]!.chat_tool).toEqual({ kind: "poll", version: 6, counts: [4, 1] });
  });

  it("an unrelated change leaves the list object unchanged", () => {
    const list = [msg(M1, GEN, ME)];
    expect(updateInList(list, msg(M3, GEN, U2))).toBe(list);
  });

  it("message_delete drops the thread under it, its badge and its panel", () => {
    const s = loaded();
    const a = reduceEvent(s, { t: "message_delete", d: { channel_id: GEN, message_id: M1 } });
    expect(a.threads[M1]).toBeUndefined();
    expect(a.unreadThreads[M1]).toBeUndefined();
    expect(a.threadBadges[M1]).toBeUndefined();
    expect(a.panel).toBeNull();
  });

  it.each([
    ["text", { content: "x".repeat(200) }, "x".repeat(160)],
    [
      "image",
      { content: "", attachments: [{ id: "a", filename: "a.png", size: 1, content_type: "image/png" }] },
      "사진",
    ],
    [
      "file",
      { content: "", attachments: [{ id: "a", filename: "보고서.pdf", size: 1, content_type: "application/pdf" }] },
      "보고서.pdf",
    ],
    ["shared file", { content: "", p2p_files: [{ offer_id: "o", filename: "설계.zip", size: 1 }] }, "설계.zip"],
    ["embed", { content: "", embeds: [{ title: null, description: "설명" }] }, "설명"],
    ["nothing", { content: "" }, "메시지"],
    ["emoji counted as characters", { content: "😀".repeat(170) }, "😀".repeat(160)],
  ] as const)("reply preview excerpt: %s", (_n, extra, excerpt) => {
    expect(replyPreviewOf(msg(M1, GEN, ME, extra as Partial<Message>)).excerpt).toBe(excerpt);
  });

  it("merges in id order and replaces in place", () => {
    const a = msg(M1, GEN, ME),
      b = msg(M2, GEN, ME),
      c = msg(M3, GEN, ME);
    expect(mergeMessage([a, c], b).map((m) => m.id)).toEqual([M1, M2, M3]);
    expect(mergeMessage([a, b], { ...a, content: "edited" })[0]!.content).toBe("edited");
    expect(v7Time(M1)).toBe(0x01973c5e8a00);
    expect(v7Time("0190a1b2-0000-4000-8000-000000000001")).toBe(0);
  });
});

describe("small rules", () => {
  it("dm_receipt only moves forward", () => {
    const s = loaded();
    expect(reduceEvent(s, { t: "dm_receipt", d: { channel_id: DM, message_id: M1 } })).toBe(s);
  });

  it("presence_devices before any ready changes nothing", () => {
    const s = initialWorkspace();
    expect(reduceEvent(s, gatewayEvent("presence_devices"))).toBe(s);
  });

  it("own typing is ignored", () => {
    const s = loaded();
    expect(reduceEvent(s, { t: "typing_start", d: { channel_id: GEN, user_id: ME } })).toBe(s);
  });

  it("thread_update without following or unread clears the mark and badge", () => {
    const a = reduceEvent(loaded(), {
      t: "thread_update",
      d: { thread_id: M1, channel_id: GEN, following: true, unread: false, unread_count: null },
    });
    expect([a.unreadThreads[M1], a.threadBadges[M1]]).toEqual([undefined, undefined]);
    const b = reduceEvent(loaded(), {
      t: "thread_update",
      d: { thread_id: M1, channel_id: GEN, following: true, unread: true, unread_count: null },
    });
    expect(b.threadBadges[M1]).toEqual([GEN, 1]);
  });

  it("removing the open channel opens the first remaining text channel, or none", () => {
    const s = loaded();
    const a = reduceEvent(s, { t: "channel_remove", d: { channel_id: GEN } });
    expect(a.activeId).toBe(DEV);
    expect(a.reads[GEN]).toBeUndefined();
    expect(a.panel).toBeNull();
    const b = reduceEvent(a, { t: "channel_remove", d: { channel_id: DEV } });
    expect(b.activeId).toBeNull();
  });

  it("dm_hidden zeroes badges of threads in that channel", () => {
    const s = { ...loaded(), threadBadges: { [M1]: [DM, 4] as [string, number], [M2]: [GEN, 2] as [string, number] } };
    const a = reduceEvent(s, { t: "dm_hidden", d: { channel_id: DM, message_id: M3 } });
    expect(a.threadBadges).toEqual({ [M1]: [DM, 0], [M2]: [GEN, 2] });
  });
});

describe("read-state arithmetic", () => {
  const rs = (o: Partial<ReadState>): ReadState => ({
    channel_id: GEN,
    last_message_id: M2,
    last_read_id: M1,
    mention_count: 0,
    unread_count: 1,
    ...o,
  });
  it.each([
    ["newer message unread", rs({}), true, 0, 1],
    ["count 0", rs({ unread_count: 0 }), false, 0, 0],
    ["no last message", rs({ last_message_id: null }), false, 0, 0],
    ["read through the last", rs({ last_read_id: M2 }), false, 0, 0],
    ["never read", rs({ last_read_id: null, unread_count: 3, mention_count: 5 }), true, 3, 3],
    ["unknown count", rs({ unread_count: undefined, mention_count: 0 }), true, 0, 1],
    ["unknown count, mentions", rs({ unread_count: undefined, mention_count: 4 }), true, 4, 4],
  ])("%s", (_n, r, unread, mentions, dm) => {
    expect(isUnread(r)).toBe(unread);
    expect(mentionCount(r)).toBe(mentions);
    expect(dmCount(r)).toBe(dm);
  });

  it("the tray total adds direct-message counts, channel mentions and thread badges of unmuted conversations", () => {
    const s = loaded();
    // GEN: no mention; DM: 1; thread M1 in GEN: 2
    expect(trayTotal(s, {})).toBe(3);
    expect(dmListed(DM, s, { [DM]: M3 })).toBe(false);
    expect(trayTotal(s, { [DM]: M3 })).toBe(2);
    const muted = { ...s, channels: { ...s.channels, [GEN]: { ...s.channels[GEN]!, membership: { muted: true } } } };
    expect(trayTotal(muted, {})).toBe(1);
  });
});

describe("presence", () => {
  const member = (o: Partial<Member>, profile: Partial<Member["profile"]> = {}): Member => ({
    user: { id: U2, username: "u", display_name: "u", is_bot: false },
    role_ids: [],
    online: true,
    auto_away: false,
    is_disabled: false,
    profile: { away: false, ...profile },
    ...o,
  });
  const now = Date.parse("2026-06-02T12:00:00Z");
  it.each([
    ["bot", member({ user: { id: U2, username: "b", display_name: "b", is_bot: true } }), null],
    ["offline", member({ online: false }, { away: true }), "offline"],
    ["do not disturb", member({ auto_away: true }, { dnd_until: "2026-06-02T13:00:00Z" }), "dnd"],
    ["do not disturb ended", member({}, { dnd_until: "2026-06-02T11:00:00Z" }), "active"],
    ["automatically away", member({ auto_away: true }), "away"],
    ["set away", member({}, { away: true }), "away"],
    ["active", member({}), "active"],
  ])("%s", (_n, m, p) => expect(presenceOf(m, now)).toBe(p));
});

describe("member_upsert", () => {
  it("renames the signed-in user's own record and leaves another's me alone", () => {
    const s = loaded();
    const mine = { ...s.members[ME]!, user: { ...s.members[ME]!.user, display_name: "새 이름" } };
    const after = reduceEvent(s, { t: "member_upsert", d: mine });
    expect(after.me?.user.display_name).toBe("새 이름");
    expect(after.me?.permissions).toBe(s.me?.permissions);
    const other = { ...s.members[U2]!, user: { ...s.members[U2]!.user, display_name: "다른 이름" } };
    const next = reduceEvent(after, { t: "member_upsert", d: other });
    expect(next.me).toBe(after.me);
    expect(next.members[U2]?.user.display_name).toBe("다른 이름");
  });
});

describe("actions", () => {
  it("setConn and setRetry", () => {
    workspace.replace(loaded());
    setRetry({ attempt: 2, delay_ms: 4000 });
    expect(workspace.get().connRetry).toEqual({ attempt: 2, at: 1_004_000 });
    setConn("disconnected");
    expect(workspace.get().onlineDevices).toBeNull();
    setConn("connected");
    expect(workspace.get().connRetry).toBeNull();
  });

  it("toLogin returns to the initial state with the notice and clears the feature stores", () => {
    workspace.replace(loaded());
    hiddenStore.replace({ upTo: { [DM]: M3 } });
    toLogin("세션이 만료되었거나 계정이 비활성화되었습니다. 다시 로그인해 주세요.");
    expect(workspace.get()).toEqual({
      ...initialWorkspace(),
      phase: "login",
      loginNotice: "세션이 만료되었거나 계정이 비활성화되었습니다. 다시 로그인해 주세요.",
    });
    expect(hiddenStore.get().upTo).toEqual({});
  });

  it("a page of 49 completes the history, a page of 50 leaves it partial; a failure forgets it", async () => {
    const page = (n: number) =>
      Array.from({ length: n }, (_, i) => msg(`01973c5e-8a00-7000-8000-${String(i).padStart(12, "0")}`, DEV, U2));
    workspace.replace(loaded());
    env.listMessages = vi
      .fn()
      .mockResolvedValueOnce(page(49))
      .mockResolvedValueOnce(page(50))
      .mockRejectedValueOnce("x");
    await loadHistory(DEV, false);
    expect(workspace.get().history[DEV]).toBe("complete");
    await loadHistory(DEV, false);
    expect(workspace.get().history[DEV]).toBe("partial");
    await loadHistory(DEV, true);
    expect(workspace.get().history[DEV]).toBeUndefined();
    expect(env.listMessages).toHaveBeenLastCalledWith(DEV, { before: page(50)[0]!.id });
  });

  it("a thread that fails to load keeps its panel and the failure; loading it again clears it", async () => {
    workspace.replace(loaded());
    const failure = { code: "network", message: "서버에 연결할 수 없습니다" };
    env.loadThread = vi
      .fn()
      .mockRejectedValueOnce(failure)
      .mockResolvedValueOnce([msg(M1, GEN, U2)]);
    await openThread(GEN, M1);
    expect(workspace.get().panel).toEqual({ kind: "thread", channelId: GEN, rootId: M1 });
    const before = loaded().threads[M1]!.messages;
    expect(workspace.get().threads[M1]).toEqual({ messages: before, loading: false, error: failure });
    await openThread(GEN, M1);
    expect(workspace.get().threads[M1]).toEqual({
      messages: mergeMessages(before, [msg(M1, GEN, U2)]),
      loading: false,
    });
  });

  it("select records the read marker and loads a channel that has nothing loaded", async () => {
    workspace.replace(loaded());
    env.listMessages = vi.fn().mockResolvedValue([]);
    select(DM);
    expect(workspace.get().activeId).toBe(DM);
    expect(workspace.get().readMarker[DM]).toBeNull();
    expect(env.listMessages).toHaveBeenCalledWith(DM, {});
    expect(workspace.get().panel).toEqual(loaded().panel);
  });
});

describe("replies of an ended session", () => {
  /** A request that answers only when the test says so. */
  function deferred<T>() {
    let settle!: { resolve: (v: T) => void; reject: (e: unknown) => void };
    const promise = new Promise<T>((resolve, reject) => (settle = { resolve, reject }));
    return { promise, ...settle };
  }
  const page = [msg(M1, GEN, U2), msg(M2, GEN, U2)];
  const OTHER = { ...snapshot.me, user: { ...snapshot.me.user, id: U2 } };
  const endings: [string, () => void][] = [
    ["sign-out", () => toLogin(null)],
    ["another sign-in", () => startSession("https://other.quillmere.test", OTHER)],
  ];
  const loads: [string, (reply: Promise<Message[]>) => Promise<void>][] = [
    [
      "history page",
      (reply) => {
        env.listMessages = () => reply;
        return loadHistory(GEN, false);
      },
    ],
    [
      "older history page",
      (reply) => {
        env.listMessages = () => reply;
        return loadHistory(GEN, true);
      },
    ],
    [
      "thread",
      (reply) => {
        env.loadThread = () => reply;
        return openThread(GEN, M1);
      },
    ],
  ];
  const cases = endings.flatMap(([ending, end]) =>
    loads.flatMap(([load, start]) =>
      [true, false].map(
        (answers) => [`${load} ${answers ? "answered" : "failed"} after ${ending}`, end, start, answers] as const,
      ),
    ),
  );

  it.each(cases)("%s leaves the new state untouched", async (_name, end, start, answers) => {
    workspace.replace({ ...loaded(), history: {} });
    const reply = deferred<Message[]>();
    const loading = start(reply.promise);
    end();
    const after = workspace.get();
    if (answers) reply.resolve(page);
    else reply.reject({ code: "network", message: "서버에 연결할 수 없습니다: timeout" });
    await loading;
    expect(workspace.get()).toBe(after);
  });

  it("a page asked for in the current session is still written", async () => {
    workspace.replace({ ...loaded(), history: {} });
    const reply = deferred<Message[]>();
    env.listMessages = () => reply.promise;
    const loading = loadHistory(DEV, false);
    reply.resolve(page.map((m) => ({ ...m, channel_id: DEV })));
    await loading;
    expect(workspace.get().messages[DEV]!.map((m) => m.id)).toEqual([M1, M2]);
  });
});

describe("answers that are the changed record", () => {
  /** Where each kind of answer shows in the workspace. */
  const shown: Record<string, (s: WorkspaceState, answer: any) => unknown> = {
    message: (s, m) => s.messages[m.channel_id]?.find((x) => x.id === m.id),
    channel: (s, c) => s.channels[c.id],
    role: (s, r) => s.roles[r.id],
    member: (s, m) => s.members[m.user.id],
  };
  const applied: [AppliedCommand, string, keyof typeof shown][] = [
    ["edit_message", "edit", "message"],
    ["update_channel", "topic", "channel"],
    ["create_channel", "public text channel", "channel"],
    ["open_dm", "open", "channel"],
    ["create_role", "create", "role"],
    ["update_role", "default role", "role"],
    ["create_user", "create", "member"],
    ["update_user", "title", "member"],
    ["set_user_roles", "roles", "member"],
  ];

  it.each(applied)("%s (%s): the native answer replaces what is shown", async (cmd, name, kind) => {
    const c = commandCase(cmd, name);
    installFake().fixture(cmd, c);
    workspace.replace(loaded());
    expect(shown[kind]!(workspace.get(), c.answer)).not.toEqual(c.answer);
    expect(await invokeAndApply(cmd, c.args as never)).toEqual(c.answer);
    expect(shown[kind]!(workspace.get(), c.answer)).toEqual(c.answer);
  });

  it("an edit answered after sign-out is not applied", async () => {
    const c = commandCase("edit_message", "edit");
    let answer!: () => void;
    installFake().on("edit_message", () => new Promise((resolve) => (answer = () => resolve({ ok: c.answer }))));
    workspace.replace(loaded());
    const editing = invokeAndApply("edit_message", c.args as never);
    await vi.waitFor(() => expect(answer).toBeDefined());
    toLogin(null);
    const after = workspace.get();
    answer();
    await expect(editing).rejects.toBe(STALE);
    expect(workspace.get()).toBe(after);
  });
});
