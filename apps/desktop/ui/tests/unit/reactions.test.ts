import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "./memoryStorage";
import { installFake } from "./fake";

const storage = new MemoryStorage();
vi.stubGlobal("localStorage", storage);

const { workspace, toLogin } = await import("../../src/store/workspace");
const { isEmoji, parseRecent, recentKey, toggleReaction, withRecent } =
  await import("../../src/conversation/reactions");
const { PICKER_EMOJI } = await import("../../src/conversation/ReactionBar");
const { threadMark, threadReader } = await import("../../src/conversation/threadRead");
const { markThreadRead } = await import("../../src/data/reads");
const { reportEvidence } = await import("../../src/conversation/MessageDialogs");

const ME = "0190a1b2-0000-4000-8000-00000000a001";
const CH = "0190a1b2-1000-4000-8000-0000000000c1";
const MSG = "01973c5e-8a00-7000-8000-000000000001";
const ROOT = "01973c5e-8a00-7000-8000-0000000000a0";
const REPLY = "01973c5e-8a00-7000-8000-0000000000a9";

describe("recent reactions", () => {
  it.each([
    ["nothing stored", null, []],
    ["not JSON", "👀", []],
    ["not a list", '{"a":"👀"}', []],
    ["two kept in order, a third dropped", '["👀","🎉","🚀"]', ["👀", "🎉"]],
    ["text, numbers and mixed text are not emoji", '["ok",7,"a👀","👀"]', ["👀"]],
    ["a fixed one is not recent, with or without its variation selector", '["❤","❤️","👍","👀"]', ["👀"]],
    ["the same emoji spelled twice counts once", '["⚠","⚠️","🎉"]', ["⚠", "🎉"]],
    ["a zero-width-joined family and a flag are emoji", '["👨‍👩‍👧‍👦","🇰🇷"]', ["👨‍👩‍👧‍👦", "🇰🇷"]],
    ["longer than 32 characters", JSON.stringify(["👀".repeat(17), "🎉"]), ["🎉"]],
  ])("reads %s", (_name, raw, want) => {
    expect(parseRecent(raw)).toEqual(want);
  });

  it.each([
    ["a new one goes to the front and pushes the oldest out", ["👀", "🎉"], "🚀", ["🚀", "👀"]],
    ["a recent one moves to the front without doubling", ["👀", "🎉"], "🎉", ["🎉", "👀"]],
    ["the other spelling of a recent one replaces it", ["⚠", "🎉"], "⚠️", ["⚠️", "🎉"]],
    ["a fixed one leaves the list as it was", ["👀", "🎉"], "❤️", ["👀", "🎉"]],
    ["a fixed one without its variation selector too", ["👀"], "❤", ["👀"]],
    ["into an empty list", [], "👀", ["👀"]],
  ])("%s", (_name, recent, emoji, want) => {
    expect(withRecent(recent, emoji)).toEqual(want);
  });

  it("accepts every emoji the picker offers", () => {
    expect(PICKER_EMOJI.filter((e) => !isEmoji(e))).toEqual([]);
    expect(new Set(PICKER_EMOJI).size).toBe(PICKER_EMOJI.length);
  });
});

describe("toggling a reaction", () => {
  const key = recentKey("https://chat.example", ME);
  const message = (mine: string[]) =>
    ({
      id: MSG,
      channel_id: CH,
      reactions: mine.map((emoji) => ({ emoji, count: 1, user_ids: [ME] })),
    }) as never;

  beforeEach(() => {
    storage.clear();
    toLogin();
    workspace.set({ phase: "app", serverUrl: "https://chat.example", me: { user: { id: ME } } as never });
  });

  it("adds a reaction not yet given and stores it first among the recent ones", async () => {
    storage.setItem(key, '["👀","🎉"]');
    const fake = installFake().on("api_call", () => ({ ok: null }));
    await toggleReaction(message([]), "🚀", ME);
    expect(fake.args("api_call")).toMatchObject({
      method: "PUT",
      path: `/channels/${CH}/messages/${MSG}/reactions/${encodeURIComponent("🚀")}`,
    });
    expect(JSON.parse(storage.getItem(key)!)).toEqual(["🚀", "👀"]);
  });

  it("takes back the user's own reaction and leaves the recent list alone", async () => {
    storage.setItem(key, '["👀"]');
    const fake = installFake().on("api_call", () => ({ ok: null }));
    await toggleReaction(message(["🚀"]), "🚀", ME);
    expect(fake.args("api_call")).toMatchObject({ method: "DELETE" });
    expect(storage.getItem(key)).toBe('["👀"]');
  });

  it("remembers nothing when the server refused the reaction", async () => {
    installFake().on("api_call", () => ({ err: "forbidden: 권한이 없습니다." }));
    await expect(toggleReaction(message([]), "🚀", ME)).rejects.toBeDefined();
    expect(storage.getItem(key)).toBeNull();
  });
});

describe("reading a thread in the panel", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("marks 500 ms after the last scroll, and only when the view is then at the bottom", async () => {
    let bottom = true;
    const mark = vi.fn();
    const reader = threadReader({ nearBottom: () => bottom, mark });
    reader.poke();
    await vi.advanceTimersByTimeAsync(300);
    reader.poke();
    await vi.advanceTimersByTimeAsync(499);
    expect(mark).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(mark).toHaveBeenCalledTimes(1);

    // scrolled back up before the time ran out: nothing
    reader.poke();
    bottom = false;
    await vi.advanceTimersByTimeAsync(1000);
    expect(mark).toHaveBeenCalledTimes(1);

    // closing the panel drops a pending mark
    bottom = true;
    reader.poke();
    reader.stop();
    await vi.advanceTimersByTimeAsync(1000);
    expect(mark).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["text channel: up to the last reply", "text", REPLY, false, null, { through: REPLY }],
    ["text channel: that reply was marked already", "text", REPLY, false, REPLY, null],
    ["text channel: marked already but unread again", "text", REPLY, true, REPLY, { through: REPLY }],
    ["text channel without replies, unread", "text", null, true, null, { through: null }],
    ["direct message, read", "dm", REPLY, false, null, null],
    ["direct message, unread", "dm", REPLY, true, REPLY, { through: null }],
    ["voice channel chat, unread", "voice", REPLY, true, null, { through: null }],
  ] as const)("%s", (_name, kind, last, unread, sent, want) => {
    expect(threadMark(kind, last, unread, sent)).toEqual(want);
  });

  it("sends the read request with the reply it reads through and drops the thread's unread marks", async () => {
    toLogin();
    workspace.set({ phase: "app", unreadThreads: { [ROOT]: true }, threadBadges: { [ROOT]: [CH, 3] } });
    const fake = installFake().on("api_call", () => ({ ok: null }));
    await markThreadRead(CH, ROOT, REPLY);
    expect(fake.args("api_call")).toEqual({
      method: "POST",
      path: `/channels/${CH}/messages/${ROOT}/read`,
      query: { through: REPLY },
      body: null,
    });
    expect(workspace.get().unreadThreads).toEqual({});
    expect(workspace.get().threadBadges).toEqual({});

    // without a reply to name, no query at all
    await markThreadRead(CH, ROOT);
    expect(fake.args("api_call", 1)).toMatchObject({ query: null });
  });
});

describe("report evidence", () => {
  const base = { id: MSG, channel_id: CH, author: { name: "알림봇", user_id: null }, content: "" };
  it.each([
    [
      "an embed's author, title, description, fields, footer and image, in that order",
      {
        embeds: [
          {
            author_name: "배포 봇",
            title: "배포 완료",
            description: "v2.3",
            fields: [{ name: "환경", value: "운영" }],
            footer: "자동 알림",
            image_url: "https://chat.example/i.png",
          },
        ],
      },
      ["알림봇", "배포 봇", "배포 완료", "v2.3", "환경: 운영", "자동 알림", "[이미지]"],
    ],
    [
      "empty author, footer and image say nothing",
      { content: "본문", embeds: [{ author_name: null, footer: " ", image_url: "", title: "제목" }] },
      ["알림봇", "본문", "제목"],
    ],
    [
      "button labels, then the files",
      { content: "확인", buttons: [{ label: "승인" }], attachments: [{ filename: "a.pdf" }, { filename: "b.png" }] },
      ["알림봇", "확인", "승인", "첨부 · a.pdf, b.png"],
    ],
    ["nothing but the author: a message card", { embeds: [{ color: 1 }] }, ["알림봇", "메시지 카드"]],
  ])("%s", (_name, fields, want) => {
    expect(reportEvidence({ ...base, ...fields } as never)).toEqual(want);
  });
});
