// Jumping to a message that may not be loaded, and the detached list that such a jump leaves:
// the store's actions against a scripted message source.
import { afterAll, beforeEach, describe, expect, it, vi } from "vitest";
import { gatewayEvent } from "./fixtures";
import { installFake } from "./fake";
import { sendText, type Room } from "../../src/conversation/compose";
import {
  env,
  initialWorkspace,
  jumpTo,
  loadHistory,
  loadNewer,
  NOT_FOUND,
  reduceEvent,
  select,
  workspace,
  type WorkspaceState,
} from "../../src/store/workspace";
import type { Message } from "../../src/model/types";

const ready = gatewayEvent("ready");
const [GEN, DEV] = (ready.d.channels as { id: string }[]).map((c) => c.id) as [string, string];
const U2 = ready.d.members[1].user.id as string;

/** The n-th message of a channel; ids grow with n as the server's time-ordered ids do. */
const id = (n: number) => `01973c5e-9000-7000-8000-${n.toString(16).padStart(12, "0")}`;
const msg = (n: number, ch = GEN, extra: Partial<Message> = {}): Message => ({
  id: id(n),
  channel_id: ch,
  author: { user_id: U2, name: "박준호", is_bot: false },
  content: `글 ${n}`,
  created_at: "2026-06-02T01:00:00Z",
  ...extra,
});
/** Messages from..to, both included. */
const run = (from: number, to: number, ch = GEN) => Array.from({ length: to - from + 1 }, (_, i) => msg(from + i, ch));
const ids = (list: readonly Message[] | undefined) => (list ?? []).map((m) => m.id);

/** Signed in and looking at #일반, whose newest page (messages 951..1000) is loaded. */
function start(extra: Partial<WorkspaceState> = {}): WorkspaceState {
  const s = reduceEvent({ ...initialWorkspace(), phase: "app" }, ready);
  const read = {
    channel_id: GEN,
    last_read_id: id(1000),
    last_message_id: id(1000),
    mention_count: 0,
    unread_count: 0,
  };
  return {
    ...s,
    activeId: GEN,
    reads: { ...s.reads, [GEN]: read },
    messages: { [GEN]: run(951, 1000) },
    history: { [GEN]: "partial" },
    ...extra,
  };
}

/** A request that answers only when the test says so. */
function deferred<T>() {
  let settle!: { resolve: (v: T) => void; reject: (e: unknown) => void };
  const promise = new Promise<T>((resolve, reject) => (settle = { resolve, reject }));
  return { promise, ...settle };
}

const warn = vi.spyOn(console, "warn");
beforeEach(() => {
  env.attentive = () => true;
  warn.mockReset().mockImplementation(() => {});
});
afterAll(() => warn.mockRestore());

describe("jumpTo a message the list does not hold", () => {
  // [case, page the server answers, target, history, detached, highlight kept]
  const answers: [string, Message[] | "fails", number, string, boolean, boolean][] = [
    ["early in the channel: all older messages came", run(1, 40), 10, "complete", true, true],
    ["25 older ones in its page: there may be more", run(475, 524), 500, "partial", true, true],
    ["24 older ones in its page: the channel's start", run(476, 525), 500, "complete", true, true],
    ["its page reaches the channel's last message", run(901, 1000), 940, "partial", false, true],
    ["a page without it", run(476, 525), 600, "partial", false, false],
    ["an empty page", [], 600, "partial", false, false],
    ["a failed request", "fails", 600, "partial", false, false],
  ];

  it.each(answers)("%s", async (_name, page, target, history, detached, kept) => {
    workspace.replace(start({ activeId: DEV, highlight: null }));
    env.listMessages = vi.fn(() => (page === "fails" ? Promise.reject({ code: "network" }) : Promise.resolve(page)));
    const shown = await jumpTo(GEN, id(target), null);
    const s = workspace.get();
    expect(env.listMessages).toHaveBeenCalledWith(GEN, { around: id(target) });
    expect(shown).toBe(kept);
    expect(s.activeId).toBe(GEN);
    expect(s.history[GEN]).toBe(history);
    expect(!!s.detached[GEN]).toBe(detached);
    expect(s.highlight).toBe(kept ? id(target) : null);
    // a found message's page stands in for the list; otherwise the list is left as it was
    expect(ids(s.messages[GEN])).toEqual(ids(kept && page !== "fails" ? page : run(951, 1000)));
    expect(warn.mock.calls.some((c) => c[0] === NOT_FOUND)).toBe(!kept);
  });

  it("a channel with nothing loaded that the message is not found in gets its newest page", async () => {
    workspace.replace(start({ messages: {}, history: {}, activeId: DEV }));
    env.listMessages = vi.fn().mockResolvedValueOnce(run(1, 10)).mockResolvedValueOnce(run(991, 1000));
    expect(await jumpTo(GEN, id(500), null)).toBe(false);
    await vi.waitFor(() => expect(workspace.get().history[GEN]).toBe("complete"));
    expect(env.listMessages).toHaveBeenLastCalledWith(GEN, {});
    expect(ids(workspace.get().messages[GEN])).toEqual(ids(run(991, 1000)));
  });

  it("the jump's page is not overwritten by a newest page asked for before it", async () => {
    workspace.replace(start({ messages: {}, history: {}, activeId: DEV }));
    const newest = deferred<Message[]>();
    env.listMessages = vi.fn().mockReturnValueOnce(newest.promise).mockResolvedValueOnce(run(476, 525));
    select(GEN);
    await jumpTo(GEN, id(500), null);
    newest.resolve(run(951, 1000));
    await new Promise((r) => setTimeout(r, 0));
    expect(ids(workspace.get().messages[GEN])).toEqual(ids(run(476, 525)));
    expect(workspace.get().detached[GEN]).toBe(true);
  });
});

describe("jumpTo a message at hand", () => {
  it("a loaded message of a detached list is highlighted where it is, without a request", async () => {
    workspace.replace(start({ activeId: DEV, messages: { [GEN]: run(476, 525) }, detached: { [GEN]: true } }));
    env.listMessages = vi.fn();
    expect(await jumpTo(GEN, id(480), null)).toBe(true);
    const s = workspace.get();
    expect([s.activeId, s.highlight, s.detached[GEN]]).toEqual([GEN, id(480), true]);
    expect(ids(s.messages[GEN])).toEqual(ids(run(476, 525)));
    expect(env.listMessages).not.toHaveBeenCalled();
  });

  it("a thread reply opens its thread highlighted and leaves the channel's list alone", async () => {
    workspace.replace(start({ activeId: DEV, messages: { [GEN]: run(951, 1000), [DEV]: [] } }));
    const root = msg(700);
    const reply = msg(701, GEN, { thread_id: root.id });
    env.listMessages = vi.fn().mockResolvedValue([]);
    env.loadThread = vi.fn().mockResolvedValue([root, reply]);
    expect(await jumpTo(GEN, reply.id, root.id)).toBe(true);
    const s = workspace.get();
    expect(s.panel).toEqual({ kind: "thread", channelId: GEN, rootId: root.id });
    expect(ids(s.threads[root.id]?.messages)).toEqual([root.id, reply.id]);
    expect([s.activeId, s.highlight]).toEqual([GEN, reply.id]);
    expect(env.listMessages).not.toHaveBeenCalledWith(GEN, expect.objectContaining({ around: expect.anything() }));
  });
});

describe("loadNewer", () => {
  // [case, the page after the list's newest, still detached]
  const pages: [string, Message[], boolean][] = [
    ["a full page leaves more to come", run(526, 575), true],
    ["a short page reaches the channel's end", run(526, 540), false],
    ["an empty page too", [], false],
  ];

  it.each(pages)("%s", async (_name, page, detached) => {
    workspace.replace(start({ messages: { [GEN]: run(476, 525) }, detached: { [GEN]: true } }));
    env.listMessages = vi.fn().mockResolvedValue(page);
    await loadNewer(GEN);
    expect(env.listMessages).toHaveBeenCalledWith(GEN, { after: id(525) });
    expect(ids(workspace.get().messages[GEN])).toEqual(ids([...run(476, 525), ...page]));
    expect(!!workspace.get().detached[GEN]).toBe(detached);
    expect(workspace.get().history[GEN]).toBe("partial");
  });

  it("asks nothing for a list that holds the newest messages, or while one page is on its way", async () => {
    workspace.replace(start());
    env.listMessages = vi.fn().mockResolvedValue([]);
    await loadNewer(GEN);
    expect(env.listMessages).not.toHaveBeenCalled();

    workspace.replace(start({ messages: { [GEN]: run(476, 525) }, detached: { [GEN]: true } }));
    const reply = deferred<Message[]>();
    env.listMessages = vi.fn(() => reply.promise);
    const first = loadNewer(GEN);
    await loadNewer(GEN);
    reply.resolve(run(526, 575));
    await first;
    expect(env.listMessages).toHaveBeenCalledTimes(1);
  });

  it("a page that arrives after the list gave way to the newest page is dropped, leaving no gap", async () => {
    workspace.replace(start({ messages: { [GEN]: run(476, 525) }, detached: { [GEN]: true } }));
    const after = deferred<Message[]>();
    env.listMessages = vi.fn().mockReturnValueOnce(after.promise).mockResolvedValueOnce(run(951, 1000));
    const newer = loadNewer(GEN);
    await loadHistory(GEN, false);
    after.resolve(run(526, 575));
    await newer;
    expect(ids(workspace.get().messages[GEN])).toEqual(ids(run(951, 1000)));
    expect(workspace.get().detached[GEN]).toBeUndefined();
  });

  it("selecting a detached channel brings back its newest page, attached", async () => {
    workspace.replace(start({ activeId: DEV, messages: { [GEN]: run(476, 525) }, detached: { [GEN]: true } }));
    env.listMessages = vi.fn().mockResolvedValue(run(951, 1000));
    select(GEN);
    await vi.waitFor(() => expect(workspace.get().detached[GEN]).toBeUndefined());
    expect(env.listMessages).toHaveBeenCalledWith(GEN, {});
    expect(ids(workspace.get().messages[GEN])).toEqual(ids(run(951, 1000)));
  });
});

describe("a post from a detached channel", () => {
  // [case, where the post goes, the list detached, the newest page reloaded]
  const posts: [string, Room, boolean, boolean][] = [
    ["into the channel", { channelId: GEN }, true, true],
    ["into the channel while its newest page is loaded", { channelId: GEN }, false, false],
    ["into a thread only", { channelId: GEN, threadId: id(700) }, true, false],
    ["into a thread and the channel", { channelId: GEN, threadId: id(700), alsoInChannel: true }, true, true],
  ];

  it.each(posts)("%s", async (_name, room, detached, reloaded) => {
    installFake().on("send_message", () => ({ ok: null }));
    const list = run(476, 525);
    workspace.replace(start({ messages: { [GEN]: list }, detached: detached ? { [GEN]: true } : {} }));
    env.listMessages = vi.fn().mockResolvedValue(run(951, 1000));
    await sendText(room, "확인했습니다");
    await vi.waitFor(() => expect(workspace.get().history[GEN]).not.toBe("loading"));
    expect(ids(workspace.get().messages[GEN])).toEqual(ids(reloaded ? run(951, 1000) : list));
    expect(!!workspace.get().detached[GEN]).toBe(detached && !reloaded);
  });
});
