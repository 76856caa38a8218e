import { describe, expect, it } from "vitest";
import { addTag, normalizeTag, suggestedTags } from "../../src/work/tags";
import { dragStarted, eventPayload, nextDay, snappedStart, type EventForm } from "../../src/work/events";
import { createChannelWith, creationPlan } from "../../src/channels/create";
import { batches } from "../../src/data/channels";
import { bitsOf, choiceOf, sameOverwrites, wireBits, withChoice } from "../../src/channels/overwrites";
import { rulesToSave } from "../../src/channels/tidy";
import { DEFAULT_RULES } from "../../src/model/folders";
import { leaderTag, unitAndBelow, unitPath, withAnd } from "../../src/model/org";
import { relativeTime } from "../../src/ui/relativeTime";
import { monthDays } from "../../src/work/CalendarView";
import { formError, newForm } from "../../src/work/calendarForm";
import { affected, filterRows, idTime, managerRows, runInOrder } from "../../src/channels/manager";
import { installTransport } from "../../src/contract/bridge";
import { FakeTransport } from "./fake";
import { commandCase } from "./fixtures";
import type { Channel, OrgUnit, PermissionOverwrite } from "../../src/model/types";

describe("relative update times", () => {
  const NOW = Date.parse("2026-06-10T12:00:00Z");
  it.each([
    ["2026-06-10T11:59:01Z", "방금"],
    ["2026-06-10T12:05:00Z", "방금"],
    ["2026-06-10T11:59:00Z", "1분 전"],
    ["2026-06-10T11:00:01Z", "59분 전"],
    ["2026-06-10T11:00:00Z", "1시간 전"],
    ["2026-06-09T12:00:01Z", "23시간 전"],
    ["2026-06-09T12:00:00Z", "1일 전"],
    ["2026-06-03T12:00:01Z", "6일 전"],
    // a week on, the date in Korean time: 2026-06-02 20:00 UTC is already the 3rd there
    ["2026-06-02T20:00:00Z", "2026. 6. 3."],
    ["언제", ""],
  ])("%s reads %s", (iso, text) => {
    expect(relativeTime(iso, NOW)).toBe(text);
  });
});

describe("task tags", () => {
  it.each([
    ["  전화  ", "@전화"],
    ["@회의 준비\t자료", "@회의_준비_자료"],
    ["@", null],
    ["   ", null],
    ["가".repeat(40), "@" + "가".repeat(29)],
    ["@" + "😀".repeat(40), "@" + "😀".repeat(29)],
  ])("%j → %j", (input, want) => {
    expect(normalizeTag(input)).toBe(want);
  });

  it("adds at most ten tags without repeats", () => {
    const nine = Array.from({ length: 9 }, (_, i) => `@t${i}`);
    const ten = addTag(nine, "t9");
    expect(ten).toHaveLength(10);
    expect(addTag(ten, "extra")).toEqual(ten);
    expect(addTag(["@전화"], " 전화")).toEqual(["@전화"]);
  });

  it("suggests the open tasks' tags by use, then the defaults", () => {
    const tasks = [
      { status: "next", contexts: ["@회의", "@가"] },
      { status: "inbox", contexts: ["@나", "@가"] },
      { status: "done", contexts: ["@다", "@다"] },
      { status: "next", contexts: ["@나"] },
    ];
    expect(suggestedTags(tasks)).toEqual(["@가", "@나", "@회의", "@컴퓨터", "@전화", "@사무실", "@외근", "@집"]);
  });
});

describe("calendar events", () => {
  const base: EventForm = {
    calendarId: "c1",
    title: " 주간 회의 ",
    description: "",
    location: " 3층 ",
    allDay: false,
    start: new Date("2026-06-01T01:00:00Z"),
    end: new Date("2026-06-01T02:00:00Z"),
    recurrence: null,
    reminders: [30, 10, 30],
    attendeeIds: ["u2"],
  };

  it("sends a timed event with its fields", () => {
    expect(eventPayload(base)).toEqual({
      calendar_id: "c1",
      title: "주간 회의",
      location: "3층",
      all_day: false,
      starts_at: "2026-06-01T01:00:00.000Z",
      ends_at: "2026-06-01T02:00:00.000Z",
      tz_offset: 540,
      recurrence: null,
      reminders: [10, 30],
      attendee_ids: ["u2"],
    });
  });

  it("ends an all-day event the day after its last day, at midnight UTC", () => {
    const p = eventPayload({ ...base, allDay: true, start: "2026-12-30", end: "2026-12-31" });
    expect([p.starts_at, p.ends_at]).toEqual(["2026-12-30T00:00:00Z", "2027-01-01T00:00:00Z"]);
    expect(nextDay("2028-02-28")).toBe("2028-02-29");
  });

  it.each([
    ["weekly", [5, 1, 3, 1], { freq: "weekly", interval: 2, by_weekday: [1, 3, 5], count: 10 }],
    ["monthly", [5, 1], { freq: "monthly", interval: 2, count: 10 }],
  ] as const)("sends weekdays only for weekly rules (%s)", (freq, days, want) => {
    const p = eventPayload({ ...base, recurrence: { freq, interval: 2, byWeekday: [...days], count: 10 } });
    expect(p.recurrence).toEqual(want);
  });

  it.each([
    [9 * 60, 7, 60, 9 * 60],
    [9 * 60, 8, 60, 9 * 60 + 15],
    [9 * 60, -30, 60, 8 * 60 + 30],
    [60, -200, 60, 0],
    [23 * 60, 200, 60, 23 * 60 + 45],
    [23 * 60 + 50, 200, 60, 23 * 60 + 50],
  ])("a move from %i min by %i px snaps to %i", (start, dy, px, want) => {
    expect(snappedStart(start, dy, px)).toBe(want);
  });

  it("starts a drag after 6 px", () => {
    expect([dragStarted(5, 0), dragStarted(0, 6), dragStarted(4, 5)]).toEqual([false, true, true]);
  });
});

describe("channel creation", () => {
  const people = Array.from({ length: 250 }, (_, i) => `0190a1b2-0000-4000-8000-${String(i).padStart(12, "0")}`);

  it("gives a private channel its people as members and invites into a public one", () => {
    expect(creationPlan({ name: "a", kind: "text", is_private: true }, people.slice(0, 2))).toEqual({
      req: { name: "a", kind: "text", is_private: true, member_ids: people.slice(0, 2) },
      invite: [],
    });
    const pub = creationPlan({ name: "a", kind: "text", is_private: false }, people.slice(0, 2));
    expect("member_ids" in pub.req).toBe(false);
    expect(pub.invite).toEqual(people.slice(0, 2));
    expect(batches(people).map((b) => b.length)).toEqual([100, 100, 50]);
  });

  it("invites 250 people in requests of 100, 100 and 50 and keeps the channel when one fails", async () => {
    const answer = commandCase("create_channel", "public text channel").answer;
    let n = 0;
    const t = new FakeTransport()
      .on("create_channel", () => ({ ok: answer }))
      .on("api_call", () => (++n === 2 ? { err: "권한이 없습니다" } : { ok: null }));
    installTransport(t);
    const r = await createChannelWith({ name: "개발", kind: "text", is_private: false }, people);
    expect(r.channel.id).toBe((answer as { id: string }).id);
    expect(r.inviteError).toEqual({ message: "권한이 없습니다" });
    expect(t.requests("api_call")).toHaveLength(2);
    const sizes = t
      .requests("api_call")
      .map((_, i) => (t.args("api_call", i).body as { user_ids: string[] }).user_ids.length);
    expect(sizes).toEqual([100, 100]);
    expect(t.args("api_call").path).toBe(`/channels/${r.channel.id}/members`);
    expect(t.args("create_channel").req).not.toHaveProperty("member_ids");
  });

  it.each([
    ["개발팀", "개발팀과"],
    ["디자인파트", "디자인파트와"],
    ["QA", "QA와"],
  ])("joins %s with the right particle", (name, want) => {
    expect(withAnd(name)).toBe(want);
  });
});

describe("permission overwrites", () => {
  it("keeps the bits above 32 and moves a permission between the three choices", () => {
    const o = { allow: 2 ** 33 + 2 ** 10, deny: 2 ** 34 } as PermissionOverwrite;
    let b = bitsOf(o);
    expect([choiceOf(b, "USE_MCP"), choiceOf(b, "CREATE_APPS"), choiceOf(b, "SPEAK")]).toEqual([
      "allow",
      "deny",
      "inherit",
    ]);
    b = withChoice(b, "CREATE_APPS", "allow");
    b = withChoice(b, "VIEW_CHANNEL", "deny");
    b = withChoice(b, "USE_MCP", "inherit");
    expect(wireBits(b)).toEqual({ allow: 2 ** 34, deny: 2 ** 10 });
  });

  it("compares overwrite lists by kind, target and sets, in any order", () => {
    const a = [
      { kind: "role", target_id: "R1", allow: 1024, deny: 0 },
      { kind: "user", target_id: "u1", allow: 0, deny: "2048" },
    ] as PermissionOverwrite[];
    const b = [
      { kind: "user", target_id: "u1", allow: 0, deny: 2048 },
      { kind: "role", target_id: "r1", allow: "1024", deny: 0 },
    ] as PermissionOverwrite[];
    expect(sameOverwrites(a, b)).toBe(true);
    expect(sameOverwrites(a, [b[0]!])).toBe(false);
    expect(sameOverwrites(a, [b[0]!, { ...b[1]!, kind: "user" }])).toBe(false);
  });
});

describe("tidying rules", () => {
  it("refuses an archive period not longer than the inactive one and keeps numbers when switched off", () => {
    const msg = "자동 보관 기간을 장기 미사용 기간보다 길게 설정해 주세요.";
    expect(rulesToSave({ ...DEFAULT_RULES, inactive: 30, archive: 30 }, DEFAULT_RULES, msg)).toEqual({
      ok: false,
      error: msg,
    });
    const saved = { ...DEFAULT_RULES, threshold: 5 };
    expect(rulesToSave({ ...DEFAULT_RULES, enabled: false, threshold: 99 }, saved, msg)).toEqual({
      ok: true,
      rules: { ...saved, enabled: false },
    });
  });
});

describe("organisation chart", () => {
  const unit = (id: string, name: string, parent: string | null): OrgUnit => ({
    id,
    name,
    position: 0,
    parent_id: parent,
    leader_id: null,
  });

  it("joins the path from the root, stopping at a cycle or after 16 levels", () => {
    const units = new Map<string, OrgUnit>([
      ["a", unit("a", "본사", null)],
      ["b", unit("b", "개발본부", "a")],
      ["c", unit("c", "플랫폼팀", "b")],
      ["x", unit("x", "X", "y")],
      ["y", unit("y", "Y", "x")],
      ["orphan", unit("orphan", "외톨이", "gone")],
    ]);
    expect(unitPath(units, "c")).toBe("본사 › 개발본부 › 플랫폼팀");
    expect(unitPath(units, "c", " / ")).toBe("본사 / 개발본부 / 플랫폼팀");
    expect(unitPath(units, "x")).toBe("Y › X");
    expect(unitPath(units, "orphan")).toBe("외톨이");
    expect(unitPath(units, null)).toBe("");
    const deep = new Map<string, OrgUnit>();
    for (let i = 0; i < 20; i++) deep.set(`u${i}`, unit(`u${i}`, `L${i}`, i ? `u${i - 1}` : null));
    const path = unitPath(deep, "u19").split(" › ");
    expect(path).toHaveLength(16);
    expect(path.at(-1)).toBe("L19");
    // the administration screens hold the units as a list; the same walk reads it
    expect(unitPath([...units.values()], "x")).toBe("Y › X");
    expect(unitPath([...deep.values()], "u19").split(" › ")).toEqual(path);
  });

  it("takes a unit with everything below it, whatever the list's order and even through a cycle", () => {
    const list = [
      unit("c", "플랫폼팀", "b"),
      unit("b", "개발본부", "a"),
      unit("a", "본사", null),
      unit("d", "영업본부", "a"),
      unit("x", "X", "y"),
      unit("y", "Y", "x"),
    ];
    expect([...unitAndBelow(list, "b")].sort()).toEqual(["b", "c"]);
    expect([...unitAndBelow(list, "a")].sort()).toEqual(["a", "b", "c", "d"]);
    expect([...unitAndBelow(list, "x")].sort()).toEqual(["x", "y"]);
  });

  it.each([
    ["개발본부", "연구소장", "연구소장"],
    ["개발본부", "대표이사", "대표이사"],
    ["개발본부", "이사", "본부장"],
    ["기술연구소", null, "연구소장"],
    ["플랫폼팀", "책임", "팀장"],
    ["총무", "", "조직장"],
  ])("leader of %s titled %j is tagged %s", (unitName, title, want) => {
    expect(leaderTag(unitName, title)).toBe(want);
  });
});

describe("calendar month and form", () => {
  it("shows 42 days from the start of the week holding the first", () => {
    const days = monthDays(2026, 5); // June 2026 starts on a Monday
    expect(days).toHaveLength(42);
    expect([days[0]!.getDate(), days[0]!.getMonth(), days[0]!.getDay()]).toEqual([31, 4, 0]);
    expect([days[41]!.getDate(), days[41]!.getMonth()]).toEqual([11, 6]);
    const march = monthDays(2026, 2); // March 2026 starts on a Sunday
    expect([march[0]!.getDate(), march[0]!.getMonth()]).toEqual([1, 2]);
  });

  it.each([
    ["", "c", false, "2026-06-01", "2026-06-01", "제목을 입력해 주세요"],
    ["t", "", false, "2026-06-01", "2026-06-01", "일정을 넣을 캘린더를 골라 주세요"],
    ["t", "c", true, "2026-6-1", "2026-06-01", "날짜와 시간을 확인해 주세요"],
    ["t", "c", true, "2026-06-02", "2026-06-01", "끝나는 시간이 시작보다 뒤여야 합니다"],
    ["t", "c", true, "2026-06-01", "2026-06-01", null],
  ])("form %#", async (title, cal, allDay, s, e, want) => {
    const f = { ...newForm(cal, new Date(2026, 5, 1, 10), allDay), title, startDate: s, endDate: e };
    expect(formError(f)).toBe(want);
  });

  it("refuses a timed event that ends when it starts", () => {
    const f = { ...newForm("c", new Date(2026, 5, 1, 10)), title: "t" };
    expect(formError({ ...f, endTime: f.startTime })).toBe("끝나는 시간이 시작보다 뒤여야 합니다");
    expect(formError({ ...f, endTime: "25:00" })).toBe("날짜와 시간을 확인해 주세요");
  });
});

describe("channel manager", () => {
  const DAY = 86_400_000;
  const now = Date.UTC(2026, 5, 30);
  const ch = (id: string, name: string, extra: Partial<Channel> = {}): Channel => ({
    id,
    kind: "text",
    name,
    is_private: false,
    position: 0,
    membership: { muted: false },
    ...extra,
  });
  const v7 = (ms: number) => {
    const h = ms.toString(16).padStart(12, "0");
    return `${h.slice(0, 8)}-${h.slice(8, 12)}-7000-8000-000000000000`;
  };

  it("places, dates and filters the channels", () => {
    expect(idTime(v7(now))).toBe(now);
    expect(idTime("0190a1b2-0000-4000-8000-000000000001")).toBeNull();
    const channels = [
      ch("a", "가나", { membership: { muted: true, starred: true } }),
      ch("b", "디자인", { org_unit_id: "u" }),
      ch("c", "개발", { membership: { section_id: "s" } }),
      ch("d", "음성", { kind: "voice" }),
      ch("e", "left", { membership: null }),
    ];
    const rows = managerRows(
      channels,
      { b: { channel_id: "b", last_message_id: v7(now - DAY), last_read_id: null, mention_count: 0 } },
      { a: { last: now - 40 * DAY }, b: { since: now - 100 * DAY }, c: { last: now - DAY } },
      [{ id: "s", name: "내 섹션", position: 0 }],
      (id) => (id === "b" ? "장기 미사용" : null),
      now,
    );
    expect(rows.map((r) => [r.channel.id, r.place, r.idleDays])).toEqual([
      ["a", "즐겨찾기", 40],
      ["b", "장기 미사용", 100],
      ["c", "내 섹션", 1],
    ]);
    const f = { q: "", kind: "all", idle: 0, sort: "activity" as const };
    expect(filterRows(rows, f).map((r) => r.channel.id)).toEqual(["c", "a", "b"]);
    expect(filterRows(rows, { ...f, sort: "idle" }).map((r) => r.channel.id)).toEqual(["b", "a", "c"]);
    expect(filterRows(rows, { ...f, sort: "message" }).map((r) => r.channel.id)).toEqual(["b", "a", "c"]);
    expect(filterRows(rows, { ...f, sort: "name" }).map((r) => r.channel.id)).toEqual(["a", "c", "b"]);
    expect(filterRows(rows, { ...f, q: "#디자" }).map((r) => r.channel.id)).toEqual(["b"]);
    expect(filterRows(rows, { ...f, kind: "muted" }).map((r) => r.channel.id)).toEqual(["a"]);
    expect(filterRows(rows, { ...f, kind: "장기 미사용" }).map((r) => r.channel.id)).toEqual(["b"]);
    expect(filterRows(rows, { ...f, idle: 30 }).map((r) => r.channel.id)).toEqual(["a", "b"]);
  });

  it("counts only the channels an action changes", () => {
    const rows = managerRows(
      [ch("a", "a", { membership: { muted: true } }), ch("b", "b"), ch("c", "c")],
      {},
      { c: { archived: true } },
      [],
      () => null,
      now,
    );
    expect(affected(rows, "mute").map((r) => r.channel.id)).toEqual(["b", "c"]);
    expect(affected(rows, "unmute").map((r) => r.channel.id)).toEqual(["a"]);
    expect(affected(rows, "restore").map((r) => r.channel.id)).toEqual(["c"]);
    expect(affected(rows, "leave")).toHaveLength(3);
  });
});

describe("the channel manager's run", () => {
  // rows 0..3; `fail` lists the rows whose step fails; the run stops before row `stopAt`
  it.each([
    ["every row done", [], 4, { done: 4, failed: [] as number[] }],
    ["a failure is counted once, the rest done", [1], 4, { done: 3, failed: [1] }],
    ["a sign-out after two rows leaves the other two uncounted", [], 2, { done: 2, failed: [] }],
    ["a failure before the sign-out stays a failure", [0], 2, { done: 1, failed: [0] }],
    ["signed out before the first row", [], 0, { done: 0, failed: [] }],
  ])("%s", async (_name, fail: number[], stopAt: number, want) => {
    const steps: number[] = [];
    const result = await runInOrder(
      [0, 1, 2, 3],
      (row) => {
        steps.push(row);
        return Promise.resolve(fail.includes(row) ? `row ${row}` : null);
      },
      () => steps.length >= stopAt,
    );
    expect({ done: result.done, failed: result.failures.map(([r]) => r) }).toEqual(want);
    expect(result.failures.map(([, why]) => why)).toEqual(want.failed.map((r) => `row ${r}`));
    expect(steps).toEqual([0, 1, 2, 3].slice(0, stopAt));
  });
});
