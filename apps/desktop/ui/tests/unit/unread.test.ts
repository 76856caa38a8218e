import { describe, expect, it } from "vitest";
import { gatewayEvent } from "./fixtures";
import { unreadItems } from "../../src/workspace/unread";
import { inBatches } from "../../src/data/reads";
import { initialWorkspace, reduceEvent, trayTotal } from "../../src/store/workspace";

const ready = gatewayEvent("ready");
const state = reduceEvent({ ...initialWorkspace(), phase: "app" }, ready);

describe("unread items", () => {
  it("are the tray count's parts: the direct message and the followed thread", () => {
    const items = unreadItems(state, {});
    expect(items.map((i) => [i.kind, i.channel.id, i.rootId ?? null, i.count])).toEqual([
      ["dm", "0190a1b2-1000-4000-8000-0000000000d1", null, 1],
      ["thread", "0190a1b2-1000-4000-8000-0000000000c1", "01973c5e-8a00-7000-8000-000000000001", 2],
    ]);
    expect(items.reduce((n, i) => n + i.count, 0)).toBe(trayTotal(state, {}));
  });

  it("leave out muted channels and direct messages hidden past their last message", () => {
    const dm = "0190a1b2-1000-4000-8000-0000000000d1";
    expect(unreadItems(state, { [dm]: "01973c5e-8c00-7000-8000-000000000003" }).map((i) => i.kind)).toEqual(["thread"]);
    const muted = {
      ...state,
      channels: Object.fromEntries(
        Object.values(state.channels).map((c) => [c.id, { ...c, membership: { ...c.membership, muted: true } }]),
      ),
    };
    expect(unreadItems(muted, {})).toEqual([]);
  });
});

describe("requests six at a time", () => {
  it("never runs more than six at once and counts the failures", async () => {
    let running = 0,
      most = 0;
    const tasks = Array.from({ length: 20 }, (_, i) => async () => {
      running++;
      most = Math.max(most, running);
      await new Promise((r) => setTimeout(r, 1));
      running--;
      if (i % 5 === 0) throw new Error("x");
    });
    expect(await inBatches(tasks)).toBe(4);
    expect(most).toBe(6);
  });
});
