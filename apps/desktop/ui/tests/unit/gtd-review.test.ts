import { describe, expect, it } from "vitest";
import { localDate } from "../../src/model/dates";
import { projectRows, review } from "../../src/work/review";
import type { GtdState, Project, Task } from "../../src/work/tasks";

const NOW = new Date(2026, 5, 10, 9, 0).getTime(); // 10 June 2026, 09:00 local

const task = (id: string, status: Task["status"], more: Partial<Task> = {}): Task => ({
  id,
  title: id,
  status,
  created_at: "2026-06-01T00:00:00Z",
  updated_at: "2026-06-01T00:00:00Z",
  ...more,
});
const project = (id: string, name: string, status: Project["status"]): Project => ({ id, name, status });

const state: GtdState = {
  projects: [
    project("p1", "홈페이지 개편", "active"),
    project("p2", "가을 워크숍", "active"),
    project("p3", "사내 동호회", "someday"),
    project("p4", "상반기 결산", "done"),
  ],
  tasks: [
    task("t1", "inbox"),
    task("t2", "next", { project_id: "p1", due_date: "2026-06-09" }),
    task("t3", "next", { due_date: "2026-06-10" }),
    task("t4", "waiting", { project_id: "p2" }),
    task("t5", "done", { project_id: "p2", due_date: "2026-06-01" }),
    task("t6", "someday", { project_id: "p3" }),
  ],
  last_review_at: null,
};

describe("projects and the weekly review", () => {
  it("lists active then someday projects by name with open tasks, marking active ones without a next task", () => {
    const { rows, done } = projectRows(state);
    expect(rows.map((r) => [r.project.name, r.open, r.stalled])).toEqual([
      ["가을 워크숍", 1, true],
      ["홈페이지 개편", 1, false],
      ["사내 동호회", 1, false],
    ]);
    expect(done.map((p) => p.name)).toEqual(["상반기 결산"]);
  });

  it("counts what each step has left; only open tasks due before today are overdue", () => {
    const r = review(state, NOW);
    expect(r).toMatchObject({ last: null, due: true, inbox: 1, next: 2, overdue: 1, waiting: 1, someday: 1 });
    expect(r.stalled.map((p) => p.id)).toEqual(["p2"]);
  });

  it.each([
    ["earlier today", new Date(2026, 5, 10, 7, 0), 0, false],
    ["late on the evening before", new Date(2026, 5, 9, 23, 30), 1, false],
    ["seven days ago", new Date(2026, 5, 3, 10, 0), 7, false],
    ["eight days ago", new Date(2026, 5, 2, 9, 0), 8, true],
  ])("a review made %s was %i days ago (due: %s)", (_, at, days, due) => {
    const r = review({ ...state, last_review_at: at.toISOString() }, NOW);
    expect(r.last).toEqual({ date: localDate(at.getTime()), days });
    expect(r.due).toBe(due);
  });
});
