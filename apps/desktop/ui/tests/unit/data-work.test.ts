// The work views' requests against the contract's examples: tasks and projects, saved, scheduled
// and followed messages, calendars, events and colleagues' leave.
import { contractTable, fixtureBody } from "./contractTable";
import * as work from "../../src/data/work";
import { captureTask, createProject, finishReview, gtd, loadGtd } from "../../src/work/tasks";
import { loadFollowedThreads } from "../../src/work/threads";
import { deleteScheduled } from "../../src/work/scheduled";

const TASK = "0190a1b2-8000-4000-8000-000000000001";
const PROJECT = "0190a1b2-8100-4000-8000-000000000001";
const CALENDAR = "0190a1b2-c000-4000-8000-000000000001";
const EVENT = "0190a1b2-e000-4000-8000-000000000001";
const MEETING = "0190a1b2-e000-4000-8000-000000000002";
const SCHEDULED = "0190a1b2-a000-4000-8000-000000000001";

contractTable(
  "work",
  [
    {
      fixture: "tasks",
      run: async () => {
        await loadGtd();
        return gtd.get().state;
      },
      reads: { tasks: [{ id: TASK, title: "견적서 보내기", status: "next", contexts: ["@전화"] }] },
      damage: (a) => ({ ...a, tasks: [{ ...a.tasks[0], title: 5 }] }),
    },
    {
      fixture: "weekly review",
      run: async () => {
        await finishReview();
        return gtd.get().state;
      },
      reads: { tasks: [{ id: TASK }] },
      damage: (a) => ({ ...a, projects: "하반기 워크숍" }),
    },
    {
      fixture: "task capture",
      run: () => captureTask("보고서 초안"),
      reads: { title: "보고서 초안", status: "inbox" },
      damage: (a) => ({ ...a, created_at: null }),
    },
    {
      fixture: "task change",
      run: () => work.patchTask(TASK, fixtureBody("task change")),
      reads: { status: "done", completed_at: "2026-06-02T09:00:00.000Z" },
      damage: (a) => ({ ...a, contexts: "@전화" }),
    },
    {
      fixture: "project create",
      run: () => createProject("하반기 워크숍"),
      reads: { id: PROJECT, status: "active" },
      damage: (a) => ({ ...a, name: ["하반기 워크숍"] }),
    },
    {
      fixture: "project change",
      run: () => work.patchProject(PROJECT, { status: "someday" }),
      reads: { status: "someday" },
      damage: (a) => ({ ...a, status: "paused" }),
    },
    {
      fixture: "saved item done",
      run: () => work.completeSavedItem("0190a1b2-9000-4000-8000-000000000001", "2026-06-02T04:00:00Z"),
      reads: { completed_at: "2026-06-02T04:00:00Z" },
      damage: (a) => ({ ...a, id: 1 }),
    },
    {
      fixture: "scheduled message change",
      run: () => work.patchScheduled(SCHEDULED, fixtureBody("scheduled message change")),
      reads: { content: "내일 오전 회의는 10시입니다", send_at: "2030-01-07T00:30:00Z" },
      damage: (a) => ({ ...a, send_at: 1893976200 }),
    },
    {
      fixture: "followed threads",
      run: () => loadFollowedThreads(),
      reads: [{ id: "01973c5e-8c00-7000-8000-000000000021", author: { name: "박준호" } }, {}],
      damage: (a) => [{ ...a[0], author: null }],
    },
    {
      fixture: "calendars",
      run: () => work.fetchCalendars(),
      reads: [{ id: CALENDAR, name: "내 일정", role: "owner" }, {}],
      damage: (a) => [{ ...a[0], hidden: "no" }],
    },
    {
      fixture: "calendar create",
      run: () => work.createCalendar(fixtureBody("calendar create")),
      reads: { name: "개인", shares: [] },
      damage: (a) => ({ ...a, shares: [{ kind: "user" }] }),
    },
    {
      fixture: "events",
      run: () => work.fetchEvents("2026-05-31T15:00:00.000Z", "2026-06-07T15:00:00.000Z"),
      reads: [{ id: EVENT, title: "주간 회의", recurrence: { freq: "weekly" } }, {}],
      damage: (a) => [{ ...a[0], recurrence: { ...a[0].recurrence, freq: "hourly" } }],
    },
    {
      fixture: "event",
      run: () => work.fetchEvent(MEETING),
      reads: { title: "고객사 미팅", all_day: false },
      damage: (a) => ({ ...a, all_day: "no" }),
    },
    {
      fixture: "event rsvp",
      run: () => work.answerEvent(EVENT, "maybe"),
      reads: { id: EVENT },
      damage: (a) => ({ ...a, starts_at: 0 }),
    },
    {
      fixture: "leave calendar",
      run: () => work.fetchLeave({ from: "2026-05-30", to: "2026-07-13", scope: "department" }),
      reads: [
        { name: "박준호", half: null },
        { name: "김민지", half: "am" },
      ],
      damage: (a) => [a[0], { ...a[1], half: "noon" }],
    },
  ],
  [
    { fixture: "task delete", run: () => work.deleteTaskRecord(TASK) },
    { fixture: "project delete", run: () => work.deleteProjectRecord(PROJECT) },
    { fixture: "scheduled message delete", run: () => deleteScheduled(SCHEDULED) },
    { fixture: "calendar change", run: () => work.setCalendarHidden(CALENDAR, true) },
    { fixture: "calendar shares", run: () => work.putCalendarShares(CALENDAR, fixtureBody("calendar shares").shares) },
    { fixture: "calendar delete", run: () => work.deleteCalendar(CALENDAR) },
    { fixture: "event create", run: () => work.createEvent(fixtureBody("event create")) },
    { fixture: "event change", run: () => work.patchEvent(MEETING, fixtureBody("event change")) },
    {
      fixture: "event share",
      run: () => work.shareEvent(MEETING, { channel_id: "0190a1b2-1000-4000-8000-0000000000c1" }),
    },
    { fixture: "event delete", run: () => work.deleteEvent(MEETING, null) },
    {
      fixture: "event delete of one occurrence",
      run: () => work.deleteEvent(EVENT, { scope: "this", occurrence_start: "2026-06-08T01:00:00.000Z" }),
    },
  ],
);
