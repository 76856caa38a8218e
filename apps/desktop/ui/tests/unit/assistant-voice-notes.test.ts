import { beforeEach, describe, expect, it } from "vitest";
import {
  applyLine,
  applyLiveRead,
  applyNoteUpdate,
  markSummarizing,
  notesStore,
  readNote,
} from "../../src/assistant/notes/store";
import { applyEvent } from "../../src/store/workspace";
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

  it("takes the gateway's note events", () => {
    const update = gatewayEvent("voice_note_update");
    applyEvent(update);
    applyEvent(gatewayEvent("voice_note_line"));
    const n = notesStore.get().byChannel[update.d.channel_id as string];
    expect([n!.id, n!.lines.map((l) => l.text)]).toEqual([update.d.id, ["회의를 시작하겠습니다"]]);
  });
});
