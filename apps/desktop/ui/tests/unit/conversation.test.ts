import { describe, expect, it } from "vitest";
import { mergeMessages } from "../../src/store/messages";
import { assemble, buildRows, RowHeights, typingLine, type Row } from "../../src/conversation/rows";
import type { Message } from "../../src/model/types";

const ME = "u-me";
const id = (n: number) => "01973c5e-8a00-7000-8000-" + n.toString(16).padStart(12, "0");
const T0 = Date.parse("2026-06-02T03:00:00Z");

const msg = (n: number, extra: Partial<Message> & { at?: number; by?: string } = {}): Message => {
  const { at = T0 + n * 1000, by = "u-2", ...rest } = extra;
  return {
    id: id(n),
    channel_id: "c",
    author: { user_id: by, name: by, is_bot: false },
    content: `m${n}`,
    created_at: new Date(at).toISOString(),
    ...rest,
  };
};
const ids = (list: readonly Message[]) => list.map((m) => m.id);

describe("mergeMessages", () => {
  const range = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => msg(from + i));
  it.each([
    ["into an empty list", [], [msg(2), msg(1)], [1, 2]],
    ["an older page before", range(10, 13), range(5, 8), [5, 6, 7, 10, 11, 12]],
    ["a newer page after", range(1, 3), range(3, 5), [1, 2, 3, 4]],
    ["interleaved", [msg(1), msg(3), msg(5)], [msg(4), msg(2)], [1, 2, 3, 4, 5]],
    ["an empty page", range(1, 3), [], [1, 2]],
  ] as const)("%s", (_n, list, page, want) => {
    expect(ids(mergeMessages(list, page))).toEqual(want.map(id));
  });

  it("replaces listed copies and keeps the page's last copy of one id", () => {
    const out = mergeMessages(
      [msg(1), msg(2, { content: "old" })],
      [msg(2, { content: "first" }), msg(3), msg(2, { content: "last" })],
    );
    expect(out.map((m) => [m.id, m.content])).toEqual([
      [id(1), "m1"],
      [id(2), "last"],
      [id(3), "m3"],
    ]);
  });

  it("takes one answer of 50,000 messages, unordered and overlapping the list", () => {
    const page = range(0, 50_000).reverse();
    const list = [msg(49_999, { content: "stale" }), msg(60_000)];
    const out = mergeMessages(list, page);
    expect(out).toHaveLength(50_001);
    expect(out[49_999]!.content).toBe("m49999");
    expect(out.at(-1)!.id).toBe(id(60_000));
    expect(out.every((m, i) => i === 0 || out[i - 1]!.id < m.id)).toBe(true);
  });
});

const shape = (rows: Row[]) =>
  rows.map((r) => (r.kind === "message" ? (r.compact ? "c" : "m") + r.message.content.slice(1) : r.kind));

describe("message rows", () => {
  it.each([
    ["same author 6 min 59 s apart is compact", [msg(1), msg(2, { at: T0 + 1000 + 419_000 })], ["day", "m1", "c2"]],
    ["7 min apart is not", [msg(1), msg(2, { at: T0 + 1000 + 420_000 })], ["day", "m1", "m2"]],
    ["another author is not", [msg(1), msg(2, { by: "u-3" })], ["day", "m1", "m2"]],
    ["a reply is not", [msg(1), msg(2, { reply_to: id(1) })], ["day", "m1", "m2"]],
    ["a command is not", [msg(1), msg(2, { command: { name: "x" } })], ["day", "m1", "m2"]],
    ["a deleted one is not", [msg(1), msg(2, { deleted: { deleted_at: "x" } })], ["day", "m1", "m2"]],
    [
      "a thread reply shown in the channel breaks the group both ways",
      [msg(1), msg(2, { thread_id: id(1), also_in_channel: true }), msg(3)],
      ["day", "m1", "m2", "m3"],
    ],
    ["a new day gets a divider", [msg(1), msg(2, { at: T0 + 2 * 86_400_000 })], ["day", "m1", "day", "m2"]],
    [
      "two seconds across local midnight are two days",
      [
        msg(1, { at: new Date(2026, 0, 1, 23, 59, 59).getTime() }),
        msg(2, { at: new Date(2026, 0, 2, 0, 0, 1).getTime() }),
      ],
      ["day", "m1", "day", "m2"],
    ],
    [
      "a day's first and last second are one day",
      [
        msg(1, { at: new Date(2026, 0, 1, 0, 0, 0).getTime() }),
        msg(2, { at: new Date(2026, 0, 1, 23, 59, 59).getTime() }),
        msg(3, { at: new Date(2026, 0, 1, 23, 59, 59).getTime() + 1 }),
      ],
      ["day", "m1", "m2", "c3"],
    ],
    [
      "a message dated before the day shown opens its own day again",
      [msg(1, { at: T0 + 86_400_000 }), msg(2, { at: T0 }), msg(3, { at: T0 + 86_400_000 + 1000 })],
      ["day", "m1", "day", "m2", "day", "m3"],
    ],
    [
      "webhooks group by id and name",
      [
        msg(1, { author: { webhook_id: "w", name: "A", is_bot: true } }),
        msg(2, { author: { webhook_id: "w", name: "A", is_bot: true } }),
        msg(3, { author: { webhook_id: "w", name: "B", is_bot: true } }),
      ],
      ["day", "m1", "c2", "m3"],
    ],
  ] as const)("%s", (_n, list, want) => {
    expect(shape(buildRows(list, ME, id(999)))).toEqual(want);
  });

  it.each([
    [
      "before the first unread of someone else",
      id(1),
      [msg(1), msg(2, { by: ME }), msg(3)],
      ["day", "m1", "m2", "new", "m3"],
    ],
    ["nothing read yet: before the first", null, [msg(1), msg(2)], ["day", "new", "m1", "c2"]],
    ["all read: none", id(2), [msg(1), msg(2)], ["day", "m1", "c2"]],
    ["the divider breaks a group", id(1), [msg(1), msg(2)], ["day", "m1", "new", "m2"]],
    [
      "not before a deleted message",
      id(1),
      [msg(1), msg(2, { deleted: { deleted_at: "x" } }), msg(3)],
      ["day", "m1", "m2", "new", "m3"],
    ],
  ] as const)("new-messages divider: %s", (_n, marker, list, want) => {
    expect(shape(buildRows(list, ME, marker))).toEqual(want);
  });

  it("merges ephemeral messages by time and never groups or divides on them", () => {
    const list = assemble([msg(1), msg(3)], [msg(2, { by: "u-2" })]);
    expect(list.map((m) => m.content)).toEqual(["m1", "m2", "m3"]);
    expect(shape(buildRows(list, ME, null))).toEqual(["day", "new", "m1", "m2", "c3"]);
  });

  it.each([
    [[], ""],
    [["박준호"], "박준호님이 입력 중…"],
    [["가", "나", "다"], "가, 나, 다님이 입력 중…"],
    [["가", "나", "다", "라"], "여러 명이 입력 중…"],
  ])("typing line for %j", (names, want) => {
    expect(typingLine(names)).toBe(want);
  });
});

describe("row heights before a row is drawn", () => {
  const row = (compact: boolean, content: string, extra: Partial<Message> = {}) => ({
    kind: "message",
    compact,
    message: msg(1, { content, ...extra }),
  });
  const reacted = { reactions: [{ emoji: "👍", count: 1, user_ids: [] }] };
  const drawn = () => {
    const h = new RowHeights();
    h.note(row(true, "한 줄"), 24);
    h.note(row(false, "머리 있는 줄"), 50);
    h.note({ kind: "day" }, 33);
    return h;
  };

  it.each([
    ["a compact message as the last one-line one drawn", row(true, "다른 글"), 24],
    ["a message under its author", row(false, "글"), 50],
    ["a message with reactions, at its one-line height", row(true, "글", reacted), 24],
    ["a day divider as drawn", { kind: "day" }, 33],
    ["a divider of a kind not drawn, roughly", { kind: "new" }, 30],
  ] as const)("%s", (_n, r, want) => {
    expect(drawn().estimate(r)).toBe(want);
  });

  it.each([
    ["reactions", row(true, "글", reacted)],
    ["a line that may wrap", row(true, "가".repeat(61))],
    ["Markdown", row(true, "**굵게**")],
    ["lines of a list", row(true, "- 가\n- 나")],
    ["an edit mark", row(true, "글", { edited_at: "2026-06-02T03:00:00Z" })],
    ["a thread under it", row(true, "글", { thread: { reply_count: 2, participant_ids: [] } })],
  ] as const)("a message with %s leaves the one-line height as it was", (_n, r) => {
    const h = drawn();
    h.note(r, 90);
    expect(h.estimate(row(true, "글"))).toBe(24);
  });

  it("takes rough heights before anything is drawn, and a copy keeps the heights it was taken with", () => {
    const h = new RowHeights();
    expect([h.estimate(row(true, "글")), h.estimate(row(false, "글")), h.estimate({ kind: "day" })]).toEqual([
      22, 46, 30,
    ]);
    const before = h.copy();
    h.note(row(true, "한 줄"), 30);
    expect([before.estimate(row(true, "글")), h.estimate(row(true, "글"))]).toEqual([22, 30]);
  });
});
