// The requests of notices, tasks, meeting notes, suggestions, the library and read receipts are
// exactly the recorded examples' arguments, and their answers read as the examples give them.
import { describe, expect, it } from "vitest";
import { acceptSuggestion, dismissSuggestion } from "../../src/assistant/suggestions";
import {
  readLiveNote,
  readNoteById,
  sendSegment,
  startNote,
  stopNote,
  summarizeNote,
  translateLines,
} from "../../src/assistant/notes/api";
import { addTaskFor } from "../../src/conversation/messageActions";
import { ladderResult } from "../../src/conversation/ladder";
import { closePoll, loadBallot, vote } from "../../src/conversation/poll";
import { loadReceipts } from "../../src/conversation/receipts";
import { uploadKnowledgeFile } from "../../src/data/knowledge";
import type { Message } from "../../src/model/types";
import { deleteQuery, scopedChange } from "../../src/work/calendarForm";
import { eventPayload, type EventForm } from "../../src/work/events";
import { createNotice, deleteNotice, getNotice, listNotices, markRead, updateNotice } from "../../src/notices/api";
import type { Notice } from "../../src/notices/model";
import {
  captureTask,
  changeProject,
  createProject,
  deleteProject,
  finishReview,
  gtd,
  removeTask,
  saveTask,
} from "../../src/work/tasks";
import { installFake } from "./fake";
import { commandCase } from "./fixtures";

const answer = (name: string) => commandCase("api_call", name).answer;
const notice = (name: string) => answer(name) as Notice;
const GENERAL = "0190a1b2-1000-4000-8000-0000000000c1";
const VOICE = "0190a1b2-1000-4000-8000-0000000000e1";
const NOTE = "0190a1b2-f200-4000-8000-000000000001";
const LINE = "0190a1b2-f300-4000-8000-000000000001";
const TASK = "0190a1b2-8000-4000-8000-000000000001";
const PROJECT = "0190a1b2-8100-4000-8000-000000000001";
const SUGGESTION = "0190a1b2-f100-4000-8000-000000000003";
const POLL = { id: "01973c5e-8e00-7000-8000-000000000041", channel_id: "0190a1b2-1000-4000-8000-0000000000c1" };

// each example, and the call of the interface's own that makes its request
const requests: [string, () => Promise<unknown>][] = [
  ["notices", () => listNotices("", false, 0)],
  ["notices unread search", () => listNotices("점검", true, 0)],
  ["notice", () => getNotice("0190a1b2-9500-4000-8000-000000000001")],
  ["notice read", () => markRead(notice("notice"))],
  [
    "notice create",
    () =>
      createNotice({
        title: "6월 전체 회의",
        body: "6월 12일 오후 4시 대회의실에서 전체 회의를 합니다.",
        pinned: false,
        files: [],
      }),
  ],
  [
    "notice change",
    () =>
      updateNotice(notice("notice"), {
        title: "서버 점검 안내 (시간 변경)",
        body: "6월 7일(토) 02:00–04:00 서버 점검이 있습니다.",
        pinned: true,
        files: [{ id: "0190a1b2-9600-4000-8000-000000000001" }],
      }),
  ],
  ["notice delete", () => deleteNotice({ ...notice("notice"), id: "0190a1b2-9500-4000-8000-000000000002" })],
  ["task capture", () => captureTask("보고서 초안")],
  [
    "task from a message",
    () => addTaskFor({ id: "01973c5e-8a00-7000-8000-000000000001", channel_id: GENERAL } as Message),
  ],
  ["task change", () => saveTask(TASK, { status: "done", completed_at: "2026-06-02T09:00:00.000Z" })],
  ["task delete", () => removeTask(TASK)],
  ["project create", () => createProject("하반기 워크숍")],
  ["project change", () => changeProject(PROJECT, { status: "someday" })],
  ["project delete", () => deleteProject(PROJECT)],
  ["weekly review", () => finishReview()],
  ["live meeting note", () => readLiveNote(VOICE)],
  ["meeting note start", () => startNote(VOICE)],
  ["meeting note", () => readNoteById(NOTE)],
  [
    "meeting note speech",
    () => sendSegment(NOTE, { audio: "UklGRiQAAABXQVZFZm10IA==", duration_ms: 2400, ago_ms: 120, language: "ko" }),
  ],
  ["meeting note stop", () => stopNote(NOTE)],
  ["meeting note summary", () => summarizeNote(NOTE)],
  ["meeting note translation", () => translateLines(NOTE, "en", [LINE])],
  ["suggestion accept", () => acceptSuggestion(SUGGESTION)],
  [
    "suggestion dismiss",
    async () => {
      dismissSuggestion(SUGGESTION);
      await Promise.resolve();
    },
  ],
  [
    "library file upload",
    () =>
      uploadKnowledgeFile(new File(["회의록 예시"], "회의록.txt", { type: "text/plain" }), null, "other", {
        encode: () => Promise.resolve("7ZqM7J2Y66GdIOyYiOyLnA=="),
      }),
  ],
  ["poll ballot", () => loadBallot(POLL)],
  ["poll vote", () => vote(POLL, [1])],
  ["poll close", () => closePoll(POLL)],
  ["ladder result", () => ladderResult({ id: "01973c5e-8e00-7000-8000-000000000042", channel_id: GENERAL }, 0, 1)],
  ["read receipts", () => loadReceipts({ id: "01973c5e-8a00-7000-8000-000000000001", channel_id: GENERAL })],
];

describe("work and assistant requests", () => {
  it.each(requests)("%s: the request is the example's", async (name, request) => {
    const c = commandCase("api_call", name);
    const fake = installFake().fixture("api_call", c);
    await request();
    expect(fake.args("api_call")).toEqual(c.args);
  });

  it("read the answers as the examples give them", async () => {
    installFake().fixture(
      "api_call",
      commandCase("api_call", "notices"),
      commandCase("api_call", "read receipts"),
      commandCase("api_call", "weekly review"),
    );
    const page = await listNotices("", false, 0);
    expect([page.items.map((n) => n.title), page.has_more]).toEqual([["서버 점검 안내", "6월 전체 회의"], false]);
    expect(await loadReceipts({ id: "01973c5e-8a00-7000-8000-000000000001", channel_id: GENERAL })).toEqual([
      { userId: "0190a1b2-0000-4000-8000-000000000002", read: true },
      { userId: "0190a1b2-0000-4000-8000-000000000003", read: false },
    ]);
    await finishReview();
    const state = gtd.get().state;
    expect([state?.tasks.map((t) => t.title), state?.projects.map((p) => p.name), state?.last_review_at]).toEqual([
      ["견적서 보내기"],
      ["하반기 워크숍"],
      "2026-06-02T09:00:00Z",
    ]);
  });

  it("build the calendar's event bodies and delete queries as the examples give them", () => {
    const form: EventForm = {
      calendarId: "0190a1b2-c000-4000-8000-000000000001",
      title: " 고객사 미팅 ",
      description: " ",
      location: "대회의실",
      allDay: false,
      start: new Date("2026-06-05T05:00:00Z"),
      end: new Date("2026-06-05T06:00:00Z"),
      recurrence: null,
      reminders: [10, 10],
      attendeeIds: [],
    };
    const body = (name: string) => commandCase("api_call", name).args?.body;
    const occurrence = new Date("2026-06-08T01:00:00Z");
    expect(eventPayload(form)).toEqual(body("event create"));
    expect(scopedChange(eventPayload({ ...form, title: "주간 회의" }), "this", occurrence)).toEqual(
      body("event change of one occurrence"),
    );
    expect(deleteQuery(true, "this", occurrence)).toEqual(
      commandCase("api_call", "event delete of one occurrence").args?.query,
    );
    expect(deleteQuery(false, "this", occurrence)).toBeNull();
  });
});
