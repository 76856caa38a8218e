import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "./memoryStorage";
import { CaptionTranslator, readTranslations } from "../../src/assistant/notes/translate";
import { captionLang, captionsOn, speakChoices, speakLang } from "../../src/assistant/notes/prefs";
import {
  applyLine,
  applyLiveRead,
  applyNoteUpdate,
  markSummarizing,
  notesStore,
  readNote,
} from "../../src/assistant/notes/store";
import { applyEvent, workspace } from "../../src/store/workspace";
import {
  clockText,
  speakerStats,
  speakingText,
  summaryBody,
  transcriptText,
  voiceNoteIds,
} from "../../src/assistant/notes/record";
import { gatewayEvent } from "./fixtures";

const CH = "0190a1b2-1000-4000-8000-0000000000e1";
const note = (id: string, started_at: string, extra: Record<string, unknown> = {}) => ({
  id,
  channel_id: CH,
  status: "live",
  started_at,
  ...extra,
});
const line = (id: string, spoken_at: string, note_id = "n1") => ({
  id,
  note_id,
  user_id: "u1",
  user_name: "김하나",
  text: id,
  spoken_at,
  duration_ms: 1000,
});
const held = () => notesStore.get().byChannel[CH];

describe("voice notes", () => {
  beforeEach(() => notesStore.replace({ byChannel: {} }));

  it("keeps a note that started later over an older one, and lines in spoken order without repeats", () => {
    applyNoteUpdate(note("n2", "2026-06-01T10:05:00Z"));
    applyNoteUpdate(note("n1", "2026-06-01T10:00:00Z"));
    expect(held()!.id).toBe("n2");
    applyNoteUpdate(note("n1", "2026-06-01T10:10:00Z"));
    expect(held()!.id).toBe("n1");
    for (const l of [
      line("b", "2026-06-01T10:10:20Z"),
      line("a", "2026-06-01T10:10:10Z"),
      line("b", "2026-06-01T10:10:20Z"),
      line("x", "2026-06-01T10:10:00Z", "other"),
      { note_id: "n1", text: "no id" },
    ])
      applyLine(l);
    expect(held()!.lines.map((l) => l.id)).toEqual(["a", "b"]);
    // an update of the same note without lines keeps the ones already held
    applyNoteUpdate(note("n1", "2026-06-01T10:10:00Z", { status: "summarizing" }));
    expect([held()!.status, held()!.lines.length]).toEqual(["summarizing", 2]);
  });

  it("a live read replaces the local note, and finding none ends a live one", () => {
    applyNoteUpdate(note("n1", "2026-06-01T10:00:00Z"));
    applyLiveRead(CH, { ...note("n1", "2026-06-01T10:00:00Z"), lines: [line("z", "2026-06-01T10:01:00Z")] });
    expect(held()!.lines.map((l) => l.id)).toEqual(["z"]);
    applyLiveRead(CH, null);
    expect(held()!.status).toBe("summarizing");
    markSummarizing("n1");
    expect(held()!.status).toBe("summarizing");
  });

  it("reads lines leniently: a missing name reads 알 수 없음", () => {
    const n = readNote({ ...note("n1", ""), lines: [{ id: "l", text: "안녕" }, { text: "no id" }] });
    expect(n!.lines).toEqual([
      { id: "l", note_id: "", user_id: "", name: "알 수 없음", text: "안녕", at: 0, duration_ms: 0 },
    ]);
    expect(readNote({ id: "n" })).toBeNull();
  });

  it("takes the gateway's note events; a line names its speaker from the members", () => {
    const update = gatewayEvent("voice_note_update");
    const lineEvent = gatewayEvent("voice_note_line");
    const speaker = lineEvent.d.user_id as string;
    const before = workspace.get().members;
    workspace.set({ members: { ...before, [speaker]: { user: { id: speaker, display_name: "박준호" } } } as never });
    try {
      applyEvent(update);
      applyEvent(lineEvent);
    } finally {
      workspace.set({ members: before });
    }
    const n = notesStore.get().byChannel[update.d.channel_id as string];
    expect([n!.id, n!.status, n!.lines.map((l) => [l.name, l.text])]).toEqual([
      update.d.id,
      "live",
      [["박준호", "회의를 시작하겠습니다"]],
    ]);
  });
});

describe("the written record", () => {
  it("finds a message's meeting-notes embeds by their address, once each", () => {
    const embeds = [
      { url: "qm-voice-note:n1" },
      { url: "https://example.test/qm-voice-note:n2" },
      { url: "qm-voice-note:" },
      { title: "no address" },
      null,
      { url: "qm-voice-note:n3" },
      { url: "qm-voice-note:n1" },
    ];
    expect(voiceNoteIds(embeds)).toEqual(["n1", "n3"]);
    expect(voiceNoteIds(undefined)).toEqual([]);
  });

  const l = (id: string, user: string, at: number, duration_ms: number, text = id) => ({
    id,
    user_id: user,
    name: user === "u1" ? "김하나" : "박준호",
    text,
    at,
    duration_ms,
  });

  it("counts each speaker's time and lines, with a share of at least 4 %", () => {
    const stats = speakerStats([l("a", "u1", 0, 97_000), l("b", "u2", 100_000, 2_000), l("c", "u1", 103_000, 1_000)]);
    expect(stats.map((s) => [s.name, s.ms, s.share, s.lines])).toEqual([
      ["김하나", 98_000, 98, 2],
      ["박준호", 2_000, 4, 1],
    ]);
    expect([speakingText(2_000), speakingText(98_000)]).toEqual(["2초", "1분 38초"]);
  });

  it.each([
    [0, "0:00"],
    [59_999, "0:59"],
    [61_000, "1:01"],
    [3_600_000, "1:00:00"],
    [3_725_000, "1:02:05"],
    [-5, "0:00"],
  ])("%i ms reads %s", (ms, text) => {
    expect(clockText(ms)).toBe(text);
  });

  it("copies lines with their offsets and drops the summary's first heading", () => {
    expect(transcriptText([l("시작합니다", "u1", 1000, 500), l("네", "u2", 65_000, 500)], 0)).toBe(
      "[0:01] 김하나: 시작합니다\n[1:05] 박준호: 네",
    );
    expect(summaryBody("\n# 주간 회의\n\n- 결정: 배포\n")).toBe("- 결정: 배포");
    expect(summaryBody("- 결정: 배포\n# 다음")).toBe("- 결정: 배포\n# 다음");
  });
});

describe("caption translation", () => {
  afterEach(() => void vi.useRealTimers());

  const mk = (n: number) =>
    Array.from({ length: n }, (_, i) => ({
      id: `l${i}`,
      user_id: "u",
      name: "n",
      text: `t${i}`,
      at: i,
      duration_ms: 1,
    }));

  it("waits 500 ms after the last line, sends the newest 20 one request at a time, and goes on while any remain", async () => {
    vi.useFakeTimers();
    const lines = mk(25);
    const asked: string[][] = [];
    let inFlight = 0;
    let most = 0;
    const tr = new CaptionTranslator("n1", "en", {
      lines: () => lines,
      changed: () => {},
      translate: async (_id, _lang, ids) => {
        asked.push(ids);
        most = Math.max(most, ++inFlight);
        await new Promise((r) => setTimeout(r, 100));
        inFlight--;
        // the answer leaves the first id out
        return { translations: ids.slice(1).map((id) => ({ line_id: id, text: id.toUpperCase() })) };
      },
    });
    tr.lineAdded();
    await vi.advanceTimersByTimeAsync(400);
    tr.lineAdded();
    await vi.advanceTimersByTimeAsync(499);
    expect(asked).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    tr.lineAdded();
    await vi.advanceTimersByTimeAsync(1000);
    expect(asked[0]).toEqual(lines.slice(5).map((l) => l.id));
    expect(asked[1]).toEqual(lines.slice(0, 5).map((l) => l.id));
    expect(asked).toHaveLength(2);
    expect(most).toBe(1);
    expect([tr.shown(lines[5]!), tr.shown(lines[6]!), tr.shown(lines[0]!)]).toEqual(["t5", "L6", "t0"]);
  });

  it("shows a pending line with an ellipsis and only logs a failure", async () => {
    vi.useFakeTimers();
    const lines = mk(1);
    const log = vi.fn();
    const tr = new CaptionTranslator("n1", "en", {
      lines: () => lines,
      changed: () => {},
      translate: () => Promise.reject(new Error("boom")),
      log,
    });
    tr.lineAdded();
    await vi.advanceTimersByTimeAsync(600);
    expect(log).toHaveBeenCalledTimes(1);
    expect(tr.shown(lines[0]!)).toBe("t0 …");
  });

  it.each([
    [
      { translations: [{ line_id: "a", text: "A" }, { id: "b", text: "B" }, { text: "no id" }] },
      [
        ["a", "A"],
        ["b", "B"],
      ],
    ],
    [{ translations: { a: "A", b: 3 } }, [["a", "A"]]],
    [null, []],
  ])("reads %j", (answer, pairs) => {
    expect([...readTranslations(answer)]).toEqual(pairs);
  });
});

describe("meeting-note preferences", () => {
  it("offers the default, detection and each language once by its base code, without the region", () => {
    expect(
      speakChoices([
        { code: "en-US", name: "English (United States)" },
        { code: "en-GB", name: "English (United Kingdom)" },
        { code: "ko", name: "한국어" },
        { code: "zh-Hant", name: "中文 (繁體)" },
      ]),
    ).toEqual([
      ["", "기본 (회사 설정)"],
      ["auto", "자동 감지"],
      ["en", "English"],
      ["ko", "한국어"],
      ["zh", "中文"],
    ]);
  });

  it("keeps captions on unless switched off, and no languages by default", () => {
    const s = new MemoryStorage();
    expect([captionsOn(s), captionLang(s), speakLang(s)]).toEqual([true, "", ""]);
    s.setItem("qm.voiceNotes.captions", "off");
    s.setItem("qm.voiceNotes.speakLang", "auto");
    expect([captionsOn(s), speakLang(s)]).toEqual([false, "auto"]);
  });
});
