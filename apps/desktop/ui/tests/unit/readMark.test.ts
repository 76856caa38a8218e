import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { gatewayEvent } from "./fixtures";
import {
  env,
  holdReadMark,
  initialWorkspace,
  markRead,
  reduceEvent,
  select,
  toLogin,
  workspace,
  type WorkspaceState,
} from "../../src/store/workspace";
import type { ReadState } from "../../src/model/types";

const ready = gatewayEvent("ready");
const GEN = ready.d.channels[0].id as string;
const LAST = "01973c5e-8b00-7000-8000-000000000002";

function openGeneral(patch: Partial<WorkspaceState> = {}): void {
  const s = reduceEvent({ ...initialWorkspace(), phase: "app" }, ready);
  workspace.replace({ ...s, activeId: GEN, ...patch });
}

describe("read mark", () => {
  let sent: string[];
  beforeEach(() => {
    vi.useFakeTimers();
    toLogin();
    sent = [];
    env.attentive = () => true;
    env.sendReadMark = (ch, id) => {
      sent.push(id);
      const answer: ReadState = {
        channel_id: ch,
        last_message_id: id,
        last_read_id: id,
        mention_count: 0,
        unread_count: 0,
      };
      return Promise.resolve(answer);
    };
  });
  afterEach(() => vi.useRealTimers());

  it("waits 600 ms after the last attempt, then marks up to the last message and takes the answer", async () => {
    openGeneral();
    markRead(GEN, true);
    await vi.advanceTimersByTimeAsync(400);
    markRead(GEN, true);
    await vi.advanceTimersByTimeAsync(599);
    expect(sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toEqual([LAST]);
    expect(workspace.get().reads[GEN]).toMatchObject({ last_read_id: LAST, unread_count: 0 });
    // read already and sent for this message: nothing more goes out
    markRead(GEN, true);
    await vi.advanceTimersByTimeAsync(600);
    expect(sent).toEqual([LAST]);
  });

  it.each<[string, Partial<WorkspaceState>, boolean, boolean]>([
    ["away from the bottom", {}, false, true],
    ["idle", { localIdle: true }, true, true],
    ["another view", { view: { kind: "search" } }, true, true],
    ["a detached list", { detached: { [GEN]: true } }, true, true],
    ["the window not attentive", {}, true, false],
  ])("nothing is sent %s", async (_n, patch, atBottom, attentive) => {
    env.attentive = () => attentive;
    openGeneral(patch);
    markRead(GEN, atBottom);
    await vi.advanceTimersByTimeAsync(700);
    expect(sent).toEqual([]);
  });

  it("a channel marked unread is not marked read again until it is opened anew", async () => {
    openGeneral();
    holdReadMark(GEN);
    markRead(GEN, true);
    await vi.advanceTimersByTimeAsync(700);
    expect(sent).toEqual([]);
    env.listMessages = () => Promise.resolve([]);
    select(GEN);
    markRead(GEN, true);
    await vi.advanceTimersByTimeAsync(700);
    expect(sent).toEqual([LAST]);
  });

  it("a failed mark is tried again, and an answer for another channel is ignored", async () => {
    openGeneral();
    env.sendReadMark = () => Promise.reject({ message: "offline" });
    markRead(GEN, true);
    await vi.advanceTimersByTimeAsync(600);
    env.sendReadMark = (_ch, id) => {
      sent.push(id);
      return Promise.resolve({ channel_id: "other", last_message_id: id, last_read_id: id, mention_count: 0 });
    };
    const before = workspace.get().reads[GEN];
    markRead(GEN, true);
    await vi.advanceTimersByTimeAsync(600);
    expect(sent).toEqual([LAST]);
    expect(workspace.get().reads[GEN]).toBe(before);
  });
});
