import { describe, expect, it } from "vitest";
import { daysWaiting, dueGroups, listOrder, tagGroups } from "../../src/work/taskLists";
import { gtd, taskChanges, taskForm, type Task } from "../../src/work/tasks";
import { applyEvent } from "../../src/store/workspace";
import { gatewayEvent } from "./fixtures";

const NOW = new Date(2026, 5, 10, 9, 0).getTime(); // 10 June 2026, 09:00 local

const task = (id: string, more: Partial<Task> = {}): Task => ({
  id,
  title: id,
  status: "next",
  created_at: "2026-06-01T00:00:00Z",
  updated_at: "2026-06-01T00:00:00Z",
  ...more,
});
const ids = (ts: Task[]) => ts.map((t) => t.id);

describe("next tasks by tag", () => {
  const tasks = [
    task("late", { contexts: ["@전화"], created_at: "2026-06-03T00:00:00Z" }),
    task("both", { contexts: ["@회의", "@전화"], due_date: "2026-06-12" }),
    task("bare", { due_date: "2026-06-11" }),
    task("early", { contexts: ["@전화"], due_date: "2026-06-09", created_at: "2026-06-05T00:00:00Z" }),
    task("empty", { contexts: [] }),
  ];

  it("groups by each tag in Korean order, dated first, a task under every tag it has, untagged last", () => {
    expect(tagGroups(tasks).map((g) => [g.tag, ids(g.tasks)])).toEqual([
      ["@전화", ["early", "both", "late"]],
      ["@회의", ["both"]],
      [null, ["bare", "empty"]],
    ]);
  });

  it("keeps one tag's group when filtered", () => {
    expect(tagGroups(tasks, "@회의").map((g) => [g.tag, ids(g.tasks)])).toEqual([["@회의", ["both"]]]);
  });
});

describe("scheduled tasks", () => {
  it("groups open dated tasks into overdue, today, within 7 days and later", () => {
    const tasks = [
      task("later", { due_date: "2026-06-18" }),
      task("week-end", { due_date: "2026-06-17" }),
      task("tomorrow", { due_date: "2026-06-11T00:00:00Z" }),
      task("today", { due_date: "2026-06-10", status: "waiting" }),
      task("overdue", { due_date: "2026-06-09", status: "someday" }),
      task("done", { due_date: "2026-06-09", status: "done" }),
      task("undated"),
    ];
    expect(dueGroups(tasks, NOW).map((g) => [g.group, ids(g.tasks)])).toEqual([
      ["overdue", ["overdue"]],
      ["today", ["today"]],
      ["week", ["tomorrow", "week-end"]],
      ["later", ["later"]],
    ]);
  });
});

describe("waiting and finished tasks", () => {
  it.each([
    ["2026-06-10T08:00:00", 0],
    ["2026-06-09T23:30:00", 1],
    ["2026-06-03T09:00:00", 7],
    ["not a date", 0],
  ])("a task changed at %s has waited %i days", (at, days) => {
    const local = Number.isNaN(Date.parse(at)) ? at : new Date(at).toISOString();
    expect(daysWaiting(task("w", { status: "waiting", updated_at: local }), NOW)).toBe(days);
  });

  it("orders waiting tasks oldest change first and done tasks newest completion first", () => {
    const a = task("a", { updated_at: "2026-06-05T00:00:00Z", completed_at: "2026-06-02T00:00:00Z" });
    const b = task("b", { updated_at: "2026-06-02T00:00:00Z", completed_at: "2026-06-07T00:00:00Z" });
    expect([ids(listOrder("waiting", [a, b])), ids(listOrder("done", [a, b]))]).toEqual([
      ["b", "a"],
      ["b", "a"],
    ]);
  });
});

describe("the task dialog's changes", () => {
  const before = task("t", {
    title: "견적서 보내기",
    status: "waiting",
    waiting_for: "김대리",
    project_id: "p1",
    due_date: "2026-06-12",
    contexts: ["@전화"],
    notes: "",
  });
  const now = () => "2026-06-10T00:00:00Z";

  it("sends nothing when nothing changed", () => {
    expect(taskChanges(before, taskForm(before), now)).toEqual({});
  });

  it("sends only the changed fields, cleared ones as null, trimmed", () => {
    const form = {
      ...taskForm(before),
      title: " 견적서 다시 보내기 ",
      waiting_for: "  ",
      due_date: "",
      project_id: "",
    };
    expect(taskChanges(before, form, now)).toEqual({
      title: "견적서 다시 보내기",
      waiting_for: null,
      due_date: null,
      project_id: null,
    });
  });

  it("stamps completion when done and clears it when reopened", () => {
    expect(taskChanges(before, { ...taskForm(before), status: "done" }, now)).toEqual({
      status: "done",
      completed_at: "2026-06-10T00:00:00Z",
    });
    const done = { ...before, status: "done" as const, completed_at: "2026-06-09T00:00:00Z" };
    expect(taskChanges(done, { ...taskForm(done), status: "next", contexts: ["@전화", "@회의"] }, now)).toEqual({
      status: "next",
      contexts: ["@전화", "@회의"],
      completed_at: null,
    });
  });
});

describe("the server's task events", () => {
  const state = () => gtd.get().state!;
  const fresh = () =>
    gtd.set({
      state: {
        tasks: [task("kept", { project_id: "0190a1b2-f000-4000-8000-000000000001" })],
        projects: [],
        last_review_at: null,
      },
    });

  it("adds, replaces and removes tasks and projects as the events say", () => {
    fresh();
    const added = gatewayEvent("task_upsert");
    applyEvent(added);
    expect(ids(state().tasks)).toEqual(["kept", added.d.id]);
    applyEvent({ ...added, d: { ...added.d, title: "배포 준비 끝" } });
    expect(state().tasks.map((t) => t.title)).toEqual(["kept", "배포 준비 끝"]);
    applyEvent(gatewayEvent("project_upsert"));
    expect(state().projects.map((p) => p.name)).toEqual(["2분기 출시"]);
    applyEvent(gatewayEvent("task_remove"));
    expect(ids(state().tasks)).toEqual(["kept"]);
    // a removed project takes itself out of its tasks, which stay
    applyEvent(gatewayEvent("project_remove"));
    expect(state().projects).toEqual([]);
    expect(state().tasks.map((t) => [t.id, t.project_id])).toEqual([["kept", null]]);
    applyEvent(gatewayEvent("gtd_reviewed"));
    expect(state().last_review_at).toBe("2026-06-02T09:00:00Z");
  });

  it("changes nothing for a record of the wrong shape", () => {
    fresh();
    const before = state();
    applyEvent({ t: "task_upsert", d: { id: "x", title: 3, status: "next" } } as never);
    applyEvent({ t: "task_upsert", d: { ...gatewayEvent("task_upsert").d, status: "archived" } } as never);
    applyEvent({ t: "task_remove", d: {} } as never);
    expect(state()).toBe(before);
  });
});
