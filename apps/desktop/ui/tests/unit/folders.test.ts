import { describe, expect, it } from "vitest";
import {
  DAY_MS,
  DEFAULT_RULES,
  dayNumber,
  idleDays,
  parseFolders,
  placeChannels,
  recentUses,
  recordUse,
  setArchived,
  syncUsage,
  type FolderStore,
  type Usage,
} from "../../src/model/folders";
import { sidebarSections } from "../../src/workspace/sidebar";
import type { Channel } from "../../src/model/types";

const NOW = Date.parse("2026-06-20T12:00:00Z");
const ago = (days: number) => NOW - days * DAY_MS;
const ch = (n: number, extra: Partial<Channel> = {}, membership: Channel["membership"] = {}): Channel => ({
  id: `c${String(n).padStart(2, "0")}`,
  kind: "text",
  name: `채널${String(n).padStart(2, "0")}`,
  is_private: false,
  position: n,
  membership,
  ...extra,
});
const daily = (days: number, perDay = 1): Usage["counts"] =>
  Object.fromEntries(Array.from({ length: days }, (_, i) => [dayNumber(ago(i)), perDay]));
const used = (extra: Partial<Usage>): Usage => ({ since: ago(200), counts: {}, ...extra });
const many = (n: number) => Array.from({ length: n }, (_, i) => ch(i + 1));
const none = (_c: Channel) => false;
const store = (usage: FolderStore["usage"], rules = DEFAULT_RULES): FolderStore => ({ rules, usage });

describe("when folders are active", () => {
  it.each([
    [19, false],
    [20, true],
  ])("%i text channels outside units: active %s", (n, want) => {
    expect(placeChannels(many(n), store({}), NOW, none).active).toBe(want);
  });

  it("unit-bound channels do not count toward the threshold, and switching the rules off turns folders off", () => {
    const list = [...many(19), ch(30, { org_unit_id: "u1" })];
    expect(placeChannels(list, store({}), NOW, none).active).toBe(false);
    expect(placeChannels(many(25), store({}, { ...DEFAULT_RULES, enabled: false }), NOW, none).active).toBe(false);
  });
});

describe("channel placement with folders active", () => {
  const rest = many(20);
  const place = (c: Channel, u: Usage | undefined, inSection = none) =>
    placeChannels([c, ...rest], store(u ? { [c.id]: u } : {}), NOW, inSection).folder[c.id];
  it.each([
    ["used daily for 14 days", "frequent", used({ last: ago(0), counts: daily(14) })],
    ["used once in the last 14 days", "channels", used({ last: ago(0), counts: daily(1) })],
    ["uses older than 14 days do not count", "channels", used({ last: ago(0), counts: { [dayNumber(ago(14))]: 5 } })],
    ["idle 30 days", "inactive", used({ last: ago(30) })],
    ["idle 90 days", "archived", used({ last: ago(90) })],
    ["restored yesterday after 100 idle days", "channels", used({ last: ago(100), restored: ago(1) })],
    ["marked archived", "archived", used({ last: ago(0), archived: true, counts: daily(5) })],
    ["never used: idle since first seen", "inactive", used({ since: ago(45) })],
  ] as const)("%s → %s", (_n, want, u) => {
    expect(place(ch(40), u)).toBe(want);
  });

  it("muted channels are quiet unless idle long enough for the idle folders", () => {
    expect(place(ch(40, {}, { muted: true }), used({ last: ago(1), counts: daily(5) }))).toBe("quiet");
    expect(place(ch(40, {}, { muted: true }), used({ last: ago(31) }))).toBe("inactive");
  });

  it.each([
    ["bound to a unit", ch(40, { org_unit_id: "u" })],
    ["in a category", ch(40, { category_id: "k" })],
    ["starred", ch(40, {}, { starred: true })],
  ])("%s: no folder", (_n, c) => {
    expect(place(c, used({ last: ago(0), counts: daily(14) }))).toBeUndefined();
  });

  it("a channel in a section gets no folder", () => {
    expect(place(ch(40), used({ last: ago(0) }), (c) => c.id === "c40")).toBeUndefined();
  });

  it("the most used candidates fill the frequent folder, later last use first on ties", () => {
    const list = many(20);
    const usage = Object.fromEntries(
      list.map((c, i) => [c.id, used({ last: ago(i % 3), counts: daily(2, 1 + Math.floor(i / 2)) })]),
    );
    const { folder } = placeChannels(list, store(usage, { ...DEFAULT_RULES, frequent: 3 }), NOW, none);
    const frequent = list.filter((c) => folder[c.id] === "frequent").map((c) => c.id);
    // c20 and c19 use most (10 a day); of c18 and c17 (9 a day) c17 was used later
    expect(frequent.sort()).toEqual(["c17", "c19", "c20"]);
  });
});

describe("usage", () => {
  it("idle days are whole days, and a restoring counts as a use", () => {
    expect(idleDays(used({ last: NOW - DAY_MS + 1 }), NOW)).toBe(0);
    expect(idleDays(used({ last: ago(100), restored: ago(1) }), NOW)).toBe(1);
  });

  it("a use counts today, drops counts older than 14 days and sets the last use", () => {
    const s = store({ c1: used({ counts: { [dayNumber(ago(20))]: 4, [dayNumber(ago(3))]: 2 } }) });
    const u = recordUse(recordUse(s, "c1", NOW), "c1", NOW).usage.c1!;
    expect(u.counts).toEqual({ [dayNumber(ago(3))]: 2, [dayNumber(NOW)]: 2 });
    expect(u.last).toBe(NOW);
    expect(recentUses(u, NOW)).toBe(4);
    expect(recordUse(store({}), "new", NOW).usage.new).toEqual({
      since: NOW,
      last: NOW,
      counts: { [dayNumber(NOW)]: 1 },
    });
  });

  it("joined channels start being seen now, left ones are dropped, an unchanged set stays the same object", () => {
    const s = store({ a: used({ last: ago(2) }), gone: used({}) });
    const next = syncUsage(s, ["a", "b"], NOW);
    expect(Object.keys(next.usage).sort()).toEqual(["a", "b"]);
    expect(next.usage.b).toEqual({ since: NOW, counts: {} });
    expect(next.usage.a).toBe(s.usage.a);
    expect(syncUsage(next, ["a", "b"], NOW)).toBe(next);
  });

  it("archiving by hand moves a channel to the archive; taking it out counts as a use from then", () => {
    const s = store({ c01: used({ last: ago(100) }) });
    const archived = setArchived(s, "c01", true, NOW);
    expect(placeChannels([ch(1)], archived, NOW, none).folder.c01).toBe("archived");
    expect(setArchived(archived, "c01", true, NOW)).toBe(archived);
    const back = setArchived(archived, "c01", false, ago(1));
    expect(back.usage.c01).toMatchObject({ archived: false, restored: ago(1), last: ago(100) });
    expect(idleDays(back.usage.c01!, NOW)).toBe(1);
  });

  it.each([
    ["nothing stored", null, {}],
    ["rules without usage", JSON.stringify({ rules: { threshold: 5 } }), {}],
    ["not JSON", "{", {}],
    [
      "both",
      JSON.stringify({ rules: { threshold: 5 }, usage: { c1: { since: 1, counts: {} } } }),
      { c1: { since: 1, counts: {} } },
    ],
  ])("stored value: %s", (_n, text, usage) => {
    const s = parseFolders(text);
    expect(s.usage).toEqual(usage);
    expect(s.rules.threshold).toBe(Object.keys(usage).length > 0 ? 5 : 20);
  });
});

describe("sidebar with folders", () => {
  const base = { reads: {}, sections: [], meId: "me", me: null, hidden: {}, now: NOW };
  const titles = (channels: Channel[], usage: FolderStore["usage"] = {}, collapsed = {}) =>
    sidebarSections({
      ...base,
      channels: Object.fromEntries(channels.map((c) => [c.id, c])),
      folders: store(usage),
      collapsed,
    }).map((s) => [s.title, s.entries.length, !!s.collapsed]);

  it("inactive folders show one 채널 section, and the archive only when it holds something", () => {
    expect(titles(many(3))).toEqual([
      ["채널", 3, false],
      ["다이렉트 메시지", 0, false],
    ]);
    expect(titles(many(3), { c01: used({ archived: true }) })).toEqual([
      ["채널", 2, false],
      ["채널 보관함", 1, false],
      ["다이렉트 메시지", 0, false],
    ]);
  });

  it("active folders show in order; all but frequent start collapsed, which hides their rows", () => {
    const list = many(22);
    const usage = {
      c01: used({ last: ago(0), counts: daily(3) }),
      c02: used({ last: ago(40) }),
      c03: used({ last: ago(0) }),
    };
    const rows = titles(list, usage);
    expect(rows).toEqual([
      ["자주 사용하는 채널", 1, false],
      ["일반 채널", 0, true],
      ["장기 미사용", 0, true],
      ["다이렉트 메시지", 0, false],
    ]);
    expect(titles(list, usage, { channels: false })[1]).toEqual(["일반 채널", 20, false]);
  });

  it("a collapsed folder keeps the active channel; mentions in hidden folders surface in 새 멘션", () => {
    const list = many(22);
    const usage = { c02: used({ last: ago(40) }) };
    const reads = {
      c02: { channel_id: "c02", last_message_id: "m9", last_read_id: "m1", mention_count: 2, unread_count: 3 },
    };
    const secs = sidebarSections({
      ...base,
      reads,
      activeId: "c05",
      channels: Object.fromEntries(list.map((c) => [c.id, c])),
      folders: store(usage),
    });
    expect(secs[0]).toMatchObject({ key: "mentions", title: "새 멘션" });
    expect(secs[0]!.entries.map((e) => e.channel.id)).toEqual(["c02"]);
    const regular = secs.find((s) => s.key === "channels")!;
    expect(regular.entries.map((e) => e.channel.id)).toEqual(["c05"]);
    const idle = secs.find((s) => s.key === "auto:inactive")!;
    expect([idle.size, idle.unreadCount, idle.entries.length]).toEqual([1, 1, 0]);
  });
});
