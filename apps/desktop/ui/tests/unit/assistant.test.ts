import { afterEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "./memoryStorage";
import { costText, usageLabel } from "../../src/assistant/usage";
import { isMostlyHangul, rememberTarget, translationTarget } from "../../src/conversation/translate";
import { readJob, runJob, type JobApi } from "../../src/assistant/jobs";
import { historyOf, questionBody, stoppedText, type Pair } from "../../src/assistant/conversation";
import { readFileText } from "../../src/assistant/fileQuestion";
import { fileKind } from "../../src/model/assistantFiles";
import { aiMentionCandidate } from "../../src/conversation/autocomplete";
import type { Member } from "../../src/model/types";

describe("usage labels", () => {
  it.each([
    ["translate", "메시지 번역"],
    ["voice_captions", "통화 자막 번역"],
    ["briefing", "아침 브리핑"],
    ["compose_polish_fix", "글 다듬기 (낱말 고침)"],
    ["compose_fix", "맞춤법"],
    ["compose_fix_fix", "맞춤법 (낱말 고침)"],
    ["nothing_fix", "nothing_fix"],
    ["_fix", "_fix"],
    ["toString", "toString"],
    ["constructor_fix", "constructor_fix"],
    ["new_feature", "new_feature"],
  ])("%s reads %s", (key, label) => {
    expect(usageLabel(key)).toBe(label);
  });

  it("writes costs with four decimals", () => {
    expect([costText(0.12345), costText(2), costText(Number.NaN)]).toEqual(["$0.1235", "$2.0000", "$0.0000"]);
  });
});

describe("translation target", () => {
  it.each([
    ["안녕하세요", true],
    ["회의 자료 PDF 보내 주세요", true],
    ["Please review 문서", false],
    ["ok 네", false],
    ["ㅋㅋㅋ", false],
    ["12345 !!", false],
    ["", false],
    ["예산 budget 확인", false],
    ["내일 오전 회의에서 보고서 검토 ok", true],
  ])("%j is mostly Hangul: %s", (text, yes) => {
    expect(isMostlyHangul(text)).toBe(yes);
  });

  it("sends Korean to the second target and the rest to the first, with their defaults", () => {
    const s = new MemoryStorage();
    expect([translationTarget("내일 회의 자료는 meeting 폴더에 있어요", s), translationTarget("see you", s)]).toEqual([
      "en",
      "ko",
    ]);
    const set = new MemoryStorage({ "qm.ai.translateTo": "ja", "qm.ai.translateTo2": "zh" });
    expect([translationTarget("안녕", set), translationTarget("hello", set)]).toEqual(["zh", "ja"]);
  });

  it("remembers a choice as its kind's default, but Korean for a Korean message changes nothing", () => {
    const s = new MemoryStorage();
    rememberTarget("오늘 회의 일정을 공유합니다 PDF", "ko", s);
    expect(s.all()).toEqual({});
    rememberTarget("오늘 일정", "ja", s);
    rememberTarget("hello", "de", s);
    expect(s.all()).toEqual({ "qm.ai.translateTo2": "ja", "qm.ai.translateTo": "de" });
  });
});

describe("job answers", () => {
  it("reads leniently: unknown statuses are errors, sources need an id", () => {
    expect(
      readJob({
        id: "j",
        status: "done",
        text: "답",
        sources: [{ id: "s", title: "규정", section: null }, { title: "no id" }, null],
        cached: true,
        extra: 1,
      }),
    ).toEqual({
      id: "j",
      status: "done",
      text: "답",
      activity: "",
      sources: [{ id: "s", title: "규정", section: "" }],
      note: "",
      error: "",
      cached: true,
    });
    expect(readJob({ id: "j", status: "queued" }).status).toBe("error");
    expect(readJob(null).id).toBe("");
  });
});

describe("job polling", () => {
  afterEach(() => void vi.useRealTimers());

  function server(answers: unknown[]) {
    const reads: number[] = [];
    const cancels: string[] = [];
    const api: JobApi = {
      start: async () => ({ id: "job-1", status: "running", text: "" }),
      read: async () => {
        reads.push(Date.now());
        return answers.length > 1 ? answers.shift() : answers[0];
      },
      cancel: async (id) => void cancels.push(id),
    };
    return { api, reads, cancels };
  }

  it("reads at once, then after 350 ms growing by 100 up to 900, until the job stops running", async () => {
    vi.useFakeTimers({ now: 0 });
    const running = Array.from({ length: 8 }, (_, i) => ({ id: "job-1", status: "running", text: "가".repeat(i) }));
    const { api, reads } = server([...running, { id: "job-1", status: "done", text: "끝" }]);
    const seen: string[] = [];
    const done = runJob(
      api,
      { kind: "workspace_ask" },
      (j) => seen.push(j.text),
      () => false,
    );
    await vi.runAllTimersAsync();
    expect((await done).text).toBe("끝");
    const waits = reads.slice(1).map((t, i) => t - reads[i]!);
    expect(reads[0]).toBe(0);
    expect(waits).toEqual([350, 450, 550, 650, 750, 850, 900, 900]);
    expect(seen.at(-1)).toBe("끝");
    expect(seen).toHaveLength(9);
  });

  it("cancels the job with the server once the caller gives up, and fails with cancelled", async () => {
    vi.useFakeTimers({ now: 0 });
    const { api, reads, cancels } = server([{ id: "job-1", status: "running", text: "부분" }]);
    let stop = false;
    const done = runJob(
      api,
      {},
      () => undefined,
      () => stop,
    );
    const failed = expect(done).rejects.toThrow("cancelled");
    await vi.advanceTimersByTimeAsync(400);
    stop = true;
    await vi.runAllTimersAsync();
    await failed;
    expect(cancels).toEqual(["job-1"]);
    expect(reads).toHaveLength(2);
  });

  it("fails when the server starts no job", async () => {
    const api: JobApi = { start: async () => ({}), read: vi.fn(), cancel: vi.fn() };
    await expect(
      runJob(
        api,
        {},
        () => undefined,
        () => false,
      ),
    ).rejects.toThrow("작업을 시작하지 못했습니다.");
    expect(api.read).not.toHaveBeenCalled();
  });
});

describe("question conversations", () => {
  const job = (status: string, text: string, error = "") => readJob({ id: "j", status, text, error });
  const pair = (question: string, state: Pair["state"], j: ReturnType<typeof readJob> | null): Pair => ({
    key: 0,
    question,
    job: j,
    state,
    failure: "",
  });

  it("sends as history only pairs that finished with text and without error, in order", () => {
    const pairs = [
      pair("하나", "done", job("done", "첫 답")),
      pair("둘", "stopped", job("cancelled", "반쯤")),
      pair("셋", "done", job("error", "", "실패")),
      pair("넷", "done", job("done", "")),
      pair("다섯", "failed", null),
      pair("여섯", "done", job("done", "둘째 답")),
      pair("일곱", "running", job("running", "쓰는 중")),
    ];
    expect(historyOf(pairs)).toEqual([
      { role: "user", content: "하나" },
      { role: "assistant", content: "첫 답" },
      { role: "user", content: "여섯" },
      { role: "assistant", content: "둘째 답" },
    ]);
  });

  it("asks with the channel only for the conversation tab and fresh only when set", () => {
    const history = [{ role: "user" as const, content: "q" }];
    expect(questionBody({ kind: "channel_ask", channelId: "c" }, "요약", history, false, -540)).toEqual({
      kind: "channel_ask",
      question: "요약",
      history,
      tz_offset: -540,
      channel_id: "c",
    });
    expect(questionBody({ kind: "workspace_ask", channelId: "c" }, "누구?", [], true, 0)).toEqual({
      kind: "workspace_ask",
      question: "누구?",
      history: [],
      tz_offset: 0,
      fresh: true,
    });
  });

  it("asks about a file with its id, no prompt for a first plain summary, and the last 20 history entries", () => {
    const target = { kind: "file" as const, attachmentId: "a1", summaryExample: "파일 요약" };
    const long = Array.from({ length: 24 }, (_, i) => ({
      role: i % 2 ? ("assistant" as const) : ("user" as const),
      content: String(i),
    }));
    expect(questionBody(target, "파일 요약", [], false, -540)).toEqual({
      kind: "file",
      attachment_id: "a1",
      prompt: null,
      history: [],
      fresh: false,
    });
    const later = questionBody(target, "파일 요약", long, true, -540);
    expect([later.prompt, later.history, later.fresh]).toEqual(["파일 요약", long.slice(4), true]);
    expect(questionBody(target, "표로 보여 줘", [], false, 0).prompt).toBe("표로 보여 줘");
  });

  it("marks a stopped answer by whether text had arrived", () => {
    expect([stoppedText(job("running", "일부")), stoppedText(job("running", "")), stoppedText(null)]).toEqual([
      "여기까지 쓰고 멈췄습니다",
      "중단했습니다",
      "중단했습니다",
    ]);
  });
});

describe("files the assistant can read", () => {
  const MB = 1024 * 1024;
  it.each([
    ["보고서.HWPX", "", 3 * MB, "document"],
    ["main.rs", "", 1024, "document"],
    ["이름없음", "application/pdf", 1024, "document"],
    ["data", "text/csv; charset=utf-8", 1024, "document"],
    ["계약서.pdf", "application/pdf", 50 * MB + 1, null],
    ["사진.jpg", "image/jpeg", 8 * MB, "image"],
    ["사진.png", "", 2 * MB, "image"],
    ["큰사진.webp", "image/webp", 8 * MB + 1, null],
    ["영상.mp4", "video/mp4", 1024, null],
    ["압축.zip", "application/zip", 1024, null],
    [".bashrc", "", 10, null],
  ])("%s (%s, %d bytes) is read as %s", (filename, content_type, size, kind) => {
    expect(fileKind({ filename, content_type, size })).toBe(kind);
  });

  it("reads the file's text leniently", () => {
    expect(readFileText({ text: "본문", truncated: true })).toEqual({ text: "본문", truncated: true });
    expect(readFileText("그냥 글")).toEqual({ text: "그냥 글", truncated: false });
    expect(readFileText(null)).toEqual({ text: "", truncated: false });
  });
});

describe("the @ai mention", () => {
  const member = (username: string): Member => ({
    user: { id: username, username, display_name: username, is_bot: false },
    role_ids: [],
    online: true,
    is_disabled: false,
    profile: { away: false },
  });
  it.each([
    ["enabled", true, { kim: member("kim") }, "ai"],
    ["off", false, { kim: member("kim") }, null],
    ["taken by a member", true, { x: member("AI") }, null],
  ])("is offered while the assistant is %s: %s", (_, enabled, members, name) => {
    expect(aiMentionCandidate(enabled, members)?.name ?? null).toBe(name);
  });
});
