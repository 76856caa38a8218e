import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  assistant,
  ask,
  askAgain,
  clearConversation,
  pairsOf,
  resetAssistant,
  setAssistantDeps,
  stop,
} from "../../src/assistant/store";
import { readStatus } from "../../src/store/assistant";
import { readJob, type JobApi } from "../../src/assistant/jobs";
import { jobApi } from "../../src/data/assistant";
import { installFake } from "./fake";
import { commandCase } from "./fixtures";

// a scripted server: each started job answers the scripted reads in order, the last one repeating
function scripted(script: unknown[][]) {
  const started: Record<string, unknown>[] = [];
  const cancelled: string[] = [];
  const jobs: JobApi = {
    start: async (body) => {
      started.push(body);
      return { id: `job-${started.length}`, status: "running" };
    },
    read: async (id) => {
      const answers = script[Number(id.slice(4)) - 1]!;
      const a = answers.length > 1 ? answers.shift() : answers[0];
      return { id, ...(a as object) };
    },
    cancel: async (id) => void cancelled.push(id),
  };
  return { jobs, started, cancelled };
}

const target = { kind: "workspace_ask" as const };
const states = () => pairsOf(assistant.get(), "w").map((p) => [p.state, p.job?.text ?? "", p.failure]);

describe("assistant conversations", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    resetAssistant();
  });
  afterEach(() => void vi.useRealTimers());

  it("sends earlier finished pairs as history and refuses a question while one is pending", async () => {
    const s = scripted([
      [
        { status: "running", text: "첫" },
        { status: "done", text: "첫 답" },
      ],
      [{ status: "done", text: "", error: "모델 오류" }],
      [{ status: "running", text: "" }],
    ]);
    setAssistantDeps({ jobs: s.jobs, offset: () => -540 });
    expect(ask("w", target, "  하나  ")).toBe(true);
    expect(ask("w", target, "끼어들기")).toBe(false);
    await vi.runAllTimersAsync();
    expect(ask("w", target, "둘")).toBe(true);
    await vi.runAllTimersAsync();
    expect(ask("w", target, "셋")).toBe(true);
    await vi.advanceTimersByTimeAsync(10);
    expect(s.started).toEqual([
      { kind: "workspace_ask", question: "하나", history: [], tz_offset: -540 },
      {
        kind: "workspace_ask",
        question: "둘",
        history: [
          { role: "user", content: "하나" },
          { role: "assistant", content: "첫 답" },
        ],
        tz_offset: -540,
      },
      {
        kind: "workspace_ask",
        question: "셋",
        history: [
          { role: "user", content: "하나" },
          { role: "assistant", content: "첫 답" },
        ],
        tz_offset: -540,
      },
    ]);
    expect(states()).toEqual([
      ["done", "첫 답", ""],
      ["done", "", ""],
      ["running", "", ""],
    ]);
    expect(pairsOf(assistant.get(), "w")[1]!.job!.error).toBe("모델 오류");
  });

  it("refuses empty and over-long questions", () => {
    setAssistantDeps({ jobs: scripted([]).jobs });
    expect([ask("w", target, "   "), ask("w", target, "가".repeat(4001))]).toEqual([false, false]);
    expect(pairsOf(assistant.get(), "w")).toEqual([]);
  });

  it("shows a refused request by its mapped text", async () => {
    const s = scripted([]);
    s.jobs.start = () => Promise.reject({ message: "missing permission: USE_AI" });
    setAssistantDeps({ jobs: s.jobs });
    ask("w", target, "질문");
    await vi.runAllTimersAsync();
    expect(states()).toEqual([["failed", "", "'AI 비서 사용' 권한이 없습니다. 워크스페이스 관리자에게 요청하세요."]]);
  });

  it("stops a running job once: the server is told and later answers are ignored", async () => {
    const s = scripted([
      [
        { status: "running", text: "부분" },
        { status: "done", text: "다 씀" },
      ],
    ]);
    setAssistantDeps({ jobs: s.jobs });
    ask("w", target, "길게");
    await vi.advanceTimersByTimeAsync(10);
    stop("w");
    await vi.runAllTimersAsync();
    expect(s.cancelled).toEqual(["job-1"]);
    expect(states()).toEqual([["stopped", "부분", ""]]);
  });

  it("asks a cached answer again afresh in place of the old pair, and a new conversation forgets all", async () => {
    const s = scripted([[{ status: "done", text: "저장된 답", cached: true }], [{ status: "done", text: "새 답" }]]);
    setAssistantDeps({ jobs: s.jobs, offset: () => 0 });
    ask("w", target, "규정");
    await vi.runAllTimersAsync();
    expect(askAgain("w", target)).toBe(true);
    await vi.runAllTimersAsync();
    expect(s.started[1]).toEqual({ kind: "workspace_ask", question: "규정", history: [], tz_offset: 0, fresh: true });
    expect(states()).toEqual([["done", "새 답", ""]]);
    expect(askAgain("w", target)).toBe(false);
    clearConversation("w");
    expect(pairsOf(assistant.get(), "w")).toEqual([]);
  });

  it("forgets everything at reset, and answers that arrive later change nothing", async () => {
    const s = scripted([
      [
        { status: "running", text: "" },
        { status: "done", text: "늦은 답" },
      ],
    ]);
    setAssistantDeps({ jobs: s.jobs });
    ask("w", target, "질문");
    await vi.advanceTimersByTimeAsync(10);
    resetAssistant();
    await vi.runAllTimersAsync();
    expect(assistant.get().conversations).toEqual({});
    expect(s.cancelled).toEqual(["job-1"]);
  });
});

describe("assistant status", () => {
  it("reads what the server says and counts anything else as switched off", () => {
    expect(
      readStatus({
        enabled: true,
        languages: [{ code: "en", name: "English" }, { code: "ja" }, { name: "no code" }],
        can_view_usage: true,
        voice_notes: "yes",
      }),
    ).toEqual({
      enabled: true,
      languages: [
        { code: "en", name: "English" },
        { code: "ja", name: "ja" },
      ],
      can_manage_knowledge: false,
      can_view_usage: true,
      voice_notes: false,
      suggestions: false,
    });
    expect(readStatus(null).enabled).toBe(false);
    expect(readStatus({ min_app_version: "1.0.0" }).enabled).toBe(false);
  });
});

describe("assistant requests through the passthrough", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    resetAssistant();
  });
  afterEach(() => void vi.useRealTimers());

  it("asks about a conversation, polls the job and stops it as the fixtures say", async () => {
    const question = commandCase("api_call", "assistant channel question");
    const running = commandCase("api_call", "assistant job running");
    const stopped = commandCase("api_call", "assistant job stop");
    const fake = installFake().fixture("api_call", question, running, running, stopped);
    setAssistantDeps({ jobs: jobApi, offset: () => -540 });
    const body = question.args!.body as { channel_id: string; question: string; history: { content: string }[] };
    const conv = "channel:" + body.channel_id;
    assistant.set({
      conversations: {
        [conv]: [
          {
            key: 0,
            question: body.history[0]!.content,
            job: readJob({ id: "x", status: "done", text: body.history[1]!.content }),
            state: "done",
            failure: "",
          },
        ],
      },
    });
    ask(conv, { kind: "channel_ask", channelId: body.channel_id }, body.question);
    await vi.advanceTimersByTimeAsync(400);
    stop(conv);
    await vi.runAllTimersAsync();
    const sent = fake.requests("api_call").map((r) => ("args" in r ? r.args : null));
    expect(sent).toEqual([question.args, running.args, running.args, stopped.args]);
    expect(pairsOf(assistant.get(), conv)[1]!.state).toBe("stopped");
    expect(pairsOf(assistant.get(), conv)[1]!.job!.text).toBe((running.answer as { text: string }).text);
  });
});
