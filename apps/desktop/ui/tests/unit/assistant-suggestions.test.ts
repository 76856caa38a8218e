import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { MemoryStorage } from "./memoryStorage";
import {
  acceptSuggestion,
  dismissSuggestion,
  eventDraft,
  loadSuggestions,
  readSuggestion,
  suggestionStore,
  whenText,
} from "../../src/assistant/suggestions";
import { draftForm } from "../../src/work/draftEvent";
import { formError, formPayload } from "../../src/work/calendarForm";
import { composeRequest, stillFits, actionLabel } from "../../src/assistant/compose";
import { docStateText, processing, readDocs } from "../../src/assistant/knowledge";
import { hideTranslation, translateMessage, translationStore } from "../../src/conversation/translations";
import { applyEvent, workspace } from "../../src/store/workspace";
import { installFake } from "./fake";
import { commandCase, gatewayEvent } from "./fixtures";

const CH = "0190a1b2-1000-4000-8000-0000000000c1";
const task = {
  id: "0190a1b2-f100-4000-8000-000000000002",
  channel_id: CH,
  message_id: "m1",
  kind: "task",
  title: "견적서 보내기",
  due_date: "2026-06-05",
};

describe("the event form's prefill", () => {
  const CAL = "0190a1b2-ca00-4000-8000-000000000001";
  const base = { title: "주간 회의", location: "3층", attendees: ["u1"] };
  it("sends a timed suggestion at its own instants, one hour without an end, with its place and people", () => {
    const s = { ...task, kind: "event", starts_at: "2026-06-05T01:30:00Z", ends_at: null, all_day: false };
    const f = draftForm(
      eventDraft(readSuggestion({ ...s, title: base.title, location: "3층", attendee_ids: ["u1"] })!),
      CAL,
    );
    expect(formError(f)).toBeNull();
    expect(formPayload(f)).toMatchObject({
      calendar_id: CAL,
      title: "주간 회의",
      location: "3층",
      all_day: false,
      starts_at: "2026-06-05T01:30:00.000Z",
      ends_at: "2026-06-05T02:30:00.000Z",
      recurrence: null,
      reminders: [10],
      attendee_ids: ["u1"],
    });
  });

  it.each([
    ["one day", "2026-06-05T00:00:00Z", "2026-06-06T00:00:00Z", "2026-06-05", "2026-06-06T00:00:00Z"],
    ["two days", "2026-06-05T00:00:00Z", "2026-06-07T00:00:00Z", "2026-06-06", "2026-06-07T00:00:00Z"],
    ["no end", "2026-06-05T00:00:00Z", "", "2026-06-05", "2026-06-06T00:00:00Z"],
  ])("shows an all-day suggestion of %s through its last day and sends it whole", (_, start, end, last, sentEnd) => {
    const f = draftForm({ ...base, start, end, all_day: true }, CAL);
    expect([f.startDate, f.endDate, f.reminders]).toEqual(["2026-06-05", last, []]);
    expect(formPayload(f)).toMatchObject({ starts_at: "2026-06-05T00:00:00Z", ends_at: sentEnd, all_day: true });
  });

  it("starts an event without a readable start where the calendar starts a new one", () => {
    const now = new Date(2026, 5, 3, 10, 20);
    const f = draftForm({ ...base, start: "", end: "", all_day: false }, CAL, now);
    expect([f.startDate, f.startTime, f.endTime, f.title]).toEqual(["2026-06-03", "11:00", "12:00", "주간 회의"]);
  });
});

describe("suggestions", () => {
  beforeEach(() => suggestionStore.replace({ byId: {}, loaded: {} }));
  afterEach(() => workspace.set({ conn: "connecting" }));

  it("are added once by events, closed by events, and other kinds are ignored", () => {
    applyEvent({ t: "ai_suggestion", d: task } as never);
    applyEvent({ t: "ai_suggestion", d: { ...task, title: "바뀐 제목" } } as never);
    applyEvent({
      t: "ai_suggestion",
      d: { ...task, id: "0190a1b2-f100-4000-8000-0000000000ff", kind: "reply" },
    } as never);
    expect(Object.values(suggestionStore.get().byId).map((s) => s.title)).toEqual(["견적서 보내기"]);
    applyEvent(gatewayEvent("ai_suggestion")); // an event proposal, as the native side writes it
    expect(Object.values(suggestionStore.get().byId).map((s) => s.title)).toEqual(["견적서 보내기", "고객사 미팅"]);
    applyEvent({ t: "ai_suggestion_closed", d: { id: task.id } } as never);
    applyEvent(gatewayEvent("ai_suggestion_closed"));
    expect(suggestionStore.get().byId).toEqual({});
  });

  it("load once per channel until the next reconnection, and dismissing ignores a server failure", async () => {
    const list = commandCase("api_call", "assistant suggestions");
    const fake = installFake().fixture("api_call", list, { name: "x", error: "offline" });
    await loadSuggestions(CH);
    await loadSuggestions(CH);
    expect(fake.requests("api_call")).toHaveLength(1);
    expect(fake.args("api_call", 0)).toEqual(list.args);
    expect(Object.keys(suggestionStore.get().byId)).toHaveLength(1);
    workspace.set({ conn: "disconnected" });
    workspace.set({ conn: "connected" });
    expect(suggestionStore.get().loaded).toEqual({});
    const [id] = Object.keys(suggestionStore.get().byId);
    dismissSuggestion(id!);
    expect(suggestionStore.get().byId).toEqual({});
    await Promise.resolve();
    expect(fake.args("api_call", 1)).toEqual({
      method: "POST",
      path: `/ai/suggestions/${id!}/dismiss`,
      query: null,
      body: null,
    });
  });

  it("stay when accepting fails", async () => {
    applyEvent({ t: "ai_suggestion", d: task } as never);
    installFake().on("api_call", () => ({ err: "이미 처리된 제안입니다" }));
    await expect(acceptSuggestion(task.id)).rejects.toEqual({ message: "이미 처리된 제안입니다" });
    expect(Object.keys(suggestionStore.get().byId)).toEqual([task.id]);
  });

  it("say when: a task's due day, an event's day and time, or all day; an event lasts an hour by default", () => {
    const t = readSuggestion(task)!;
    const ev = readSuggestion({ ...task, kind: "event", starts_at: "2026-06-05T14:30:00", due_date: null })!;
    const allDay = { ...ev, all_day: true };
    expect([whenText(t), whenText(ev), whenText(allDay)]).toEqual(["6/5(금)까지", "6/5(금) 14:30", "6/5(금) 종일"]);
    expect(new Date(eventDraft(ev).end).getTime() - new Date(ev.start).getTime()).toBe(3_600_000);
    expect(eventDraft({ ...ev, end: "2026-06-05T16:00:00" }).end).toBe("2026-06-05T16:00:00");
    expect(readSuggestion({ kind: "task" })).toBeNull();
  });
});

describe("writing help", () => {
  it.each([
    ["", "polish", null],
    ["   ", "fix", null],
    ["/remind 내일", "polish", null],
    ["  안녕하세요  ", "polish", { text: "안녕하세요", action: "polish", target: null }],
    ["hello", "translate", { text: "hello", action: "translate", target: "ja" }],
  ] as const)("%j with %s asks %j", (text, action, req) => {
    expect(composeRequest(text, action, "ja")).toEqual(req);
  });

  it("drops an answer once the text or the action changed, and names translations by language", () => {
    const asked = composeRequest("초안", "fix")!;
    expect(stillFits(asked, composeRequest(" 초안 ", "fix"))).toBe(true);
    expect(stillFits(asked, composeRequest("초안입니다", "fix"))).toBe(false);
    expect(stillFits(asked, composeRequest("초안", "shorten"))).toBe(false);
    expect(stillFits(asked, composeRequest("", "fix"))).toBe(false);
    expect(actionLabel(composeRequest("hi", "translate", "en")!, () => "영어")).toBe("영어로 번역");
    expect(actionLabel(asked, () => "")).toBe("맞춤법·띄어쓰기 고치기");
  });

  it("sends the fixture's compose request", () => {
    const c = commandCase("api_call", "assistant writing help");
    const body = c.args!.body as { text: string; action: "polish"; target: null };
    expect(composeRequest(` ${body.text} `, body.action)).toEqual(body);
  });
});

describe("message translations", () => {
  beforeEach(() => translationStore.replace({ byMessage: {} }));

  it("translates a Korean message into the second target and keeps the answer until hidden", async () => {
    const c = commandCase("api_call", "assistant message translation");
    const fake = installFake().fixture("api_call", c);
    const body = c.args!.body as { message_id: string };
    await translateMessage({ id: body.message_id, content: "배포는 금요일입니다" }, null, new MemoryStorage());
    expect(fake.args("api_call", 0)).toEqual(c.args);
    expect(translationStore.get().byMessage[body.message_id]).toEqual({
      target: "en",
      text: "The release is on Friday.",
      error: "",
    });
    hideTranslation(body.message_id);
    expect(translationStore.get().byMessage).toEqual({});
  });

  it("remembers a picked language, shows a failure, and drops an answer for a language replaced meanwhile", async () => {
    const s = new MemoryStorage();
    let release: (v: unknown) => void = () => {};
    installFake().on(
      "api_call",
      () => new Promise((r) => (release = () => r({ ok: { text: "old" } }))),
      () => ({ err: "missing permission: USE_AI" }),
    );
    const first = translateMessage({ id: "m", content: "hello there" }, "ja", s);
    const second = translateMessage({ id: "m", content: "hello there" }, "de", s);
    await second;
    release(null);
    await first;
    expect(s.getItem("qm.ai.translateTo")).toBe("de");
    expect(translationStore.get().byMessage.m).toEqual({
      target: "de",
      text: null,
      error: "'AI 비서 사용' 권한이 없습니다. 워크스페이스 관리자에게 요청하세요.",
    });
  });
});

describe("knowledge documents", () => {
  it("read leniently and say how far each one is", () => {
    const docs = readDocs([
      { id: "a", title: "규정", status: "processing" },
      { id: "b", filename: "안내.pdf", status: "failed", error: "암호가 걸린 파일입니다" },
      { id: "c", title: "양식", status: "failed" },
      { id: "d", title: "휴가", status: "ready", chars: 1234, chunks: 3, updated_at: "2026-06-01T09:00:00Z" },
      { title: "no id" },
    ]);
    expect(docs.map((d) => [d.title, docStateText(d).replace(/ · 2026\S*.*$/, "")])).toEqual([
      ["규정", "글자를 읽는 중…"],
      ["안내.pdf", "암호가 걸린 파일입니다 · 실패"],
      ["양식", "읽지 못했습니다 · 실패"],
      ["휴가", "1,234자 · 조각 3개"],
    ]);
    expect([processing(docs), processing(docs.slice(1))]).toEqual([true, false]);
    expect(readDocs({})).toEqual([]);
  });
});
