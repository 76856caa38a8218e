import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Receipts, type Engine, type Photo, type ReceiptDeps } from "../../src/approval/receipts/machine";

/** A photo made from a label: the same label gives identical bytes. */
const photo = (label: string, layoutValue = 100): Photo => ({
  bytes: new TextEncoder().encode(label),
  width: 100,
  height: 200,
  layout: new Uint8Array(512).fill(layoutValue),
});

function setup(
  opts: { ai?: (p: Photo) => Promise<unknown>; read?: (p: Photo) => Promise<string | null>; available?: boolean } = {},
) {
  const engines: { terminated: boolean }[] = [];
  const aiCalls: Photo[] = [];
  let n = 0;
  const deps: ReceiptDeps<string> = {
    normalise: (src) => (src === "broken" ? Promise.reject(new Error("bad")) : Promise.resolve(photo(src))),
    ai: (p) => {
      aiCalls.push(p);
      return opts.ai ? opts.ai(p) : Promise.reject(new Error("no AI"));
    },
    engine: (): Engine => {
      const e = { terminated: false };
      engines.push(e);
      return {
        read: (p) => (opts.read ? opts.read(p) : new Promise(() => {})),
        terminate: () => (e.terminated = true),
      };
    },
    newId: () => `r${++n}`,
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  };
  const r = new Receipts(deps, opts.available ?? true);
  return { r, engines, aiCalls };
}

const statuses = (r: Receipts<string>) => r.get().items.map((i) => [i.status, i.amount]);

describe("receipt list", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("adds an identical photo once and reports it", async () => {
    const { r } = setup({ ai: () => Promise.resolve({ amount: "1000" }) });
    await r.add(["a", "b", "a"]);
    expect(r.get().items.length).toBe(2);
    expect(r.get().notice).toBe("2장 추가 · 동일한 사진 1장 제외 · 총 2장");
    await r.add(["b"]);
    expect(r.get().notice).toBe("동일한 사진 1장 제외 · 총 2장");
  });

  it("an unreadable photo is reported and the others are added", async () => {
    const { r } = setup({ ai: () => Promise.resolve({ amount: "1" }) });
    await r.add(["a", "broken", "b"]);
    expect(r.get().items.length).toBe(2);
    expect(r.get().error).toBe("읽지 못한 사진이 있습니다. 장수를 확인하고 다시 추가하세요.");
  });

  it("refuses more than 50 receipts, whole additions at once", async () => {
    const { r } = setup({ ai: () => new Promise(() => {}) });
    await r.add(Array.from({ length: 49 }, (_, i) => `p${i}`));
    await r.add(["x", "y"]);
    expect(r.get().items.length).toBe(49);
    expect(r.get().error).toBe("한 문서에 영수증을 최대 50장까지 추가할 수 있습니다.");
    await r.add(["x"]);
    expect(r.get().items.length).toBe(50);
    await r.add(["z"]);
    expect(r.get().error).toBe("한 문서에 영수증을 최대 50장까지 추가할 수 있습니다.");
  });

  it.each([
    ["a valid AI amount", { amount: "12000" }, ["ai", "12000"]],
    ["an AI amount given as a number", { amount: 8800 }, ["ai", "8800"]],
    ["an AI amount of 0", { amount: 0 }, ["unknown", ""]],
    ["an AI answer without amount", {}, ["unknown", ""]],
  ])("%s", async (_, answer, out) => {
    const { r, engines } = setup({ ai: () => Promise.resolve(answer) });
    await r.add(["a"]);
    await vi.advanceTimersByTimeAsync(0);
    expect(statuses(r)).toEqual([out]);
    expect(engines.length).toBe(0);
  });

  it("after 32 s without an AI answer the device reads, and a late AI answer is ignored", async () => {
    let answer: (v: unknown) => void = () => {};
    const { r, engines } = setup({
      ai: () => new Promise((res) => (answer = res)),
      read: () => Promise.resolve("4500"),
    });
    await r.add(["a"]);
    await vi.advanceTimersByTimeAsync(31_999);
    expect(statuses(r)).toEqual([["pending", ""]]);
    await vi.advanceTimersByTimeAsync(1);
    expect(statuses(r)).toEqual([["read", "4500"]]);
    answer({ amount: "9999" });
    await vi.advanceTimersByTimeAsync(0);
    expect(statuses(r)).toEqual([["read", "4500"]]);
    expect(engines.length).toBe(1);
  });

  it("a failed AI request goes to the device at once", async () => {
    const { r } = setup({ ai: () => Promise.reject(new Error("down")), read: () => Promise.resolve("") });
    await r.add(["a"]);
    await vi.advanceTimersByTimeAsync(0);
    expect(statuses(r)).toEqual([["unknown", ""]]);
  });

  it("without AI the device reads each item in turn; 30 s without an answer is unavailable", async () => {
    const reads: string[] = [];
    const { r, engines, aiCalls } = setup({
      available: false,
      read: (p) => {
        const label = new TextDecoder().decode(p.bytes);
        reads.push(label);
        return label === "slow" ? new Promise(() => {}) : Promise.resolve("700");
      },
    });
    await r.add(["slow", "b"]);
    await vi.advanceTimersByTimeAsync(0);
    expect(reads).toEqual(["slow"]);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(statuses(r)).toEqual([
      ["unavailable", ""],
      ["read", "700"],
    ]);
    expect(engines.map((e) => e.terminated)).toEqual([true, true]);
    expect(aiCalls).toEqual([]);
  });

  it("a null from the engine is unavailable; a typed amount counts as manual", async () => {
    const { r } = setup({ available: false, read: () => Promise.resolve(null) });
    await r.add(["a"]);
    await vi.advanceTimersByTimeAsync(0);
    expect(statuses(r)).toEqual([["unavailable", ""]]);
    r.change("r1", { amount: "12,500" });
    expect(statuses(r)).toEqual([["manual", "12500"]]);
    expect(r.totals()).toEqual({ sum: 12500, complete: true, suspects: {} });
  });

  it("switching the AI off clears it on every item and reads on the device", async () => {
    const { r, aiCalls } = setup({ ai: () => new Promise(() => {}), read: () => Promise.resolve("300") });
    r.chooseAI(false);
    await r.add(["a"]);
    await vi.advanceTimersByTimeAsync(0);
    expect(aiCalls).toEqual([]);
    expect(statuses(r)).toEqual([["read", "300"]]);
    expect(r.get().items[0]!.ai).toBe(false);
  });

  it("a look-alike waits until marked as a different receipt", async () => {
    const { r } = setup({ ai: () => Promise.resolve({ amount: "5000" }) });
    await r.add(["a", "b"]);
    await vi.advanceTimersByTimeAsync(0);
    expect(r.totals()).toEqual({ sum: 5000, complete: false, suspects: { r2: 1 } });
    r.distinct("r2");
    expect(r.totals()).toEqual({ sum: 10000, complete: true, suspects: {} });
  });
});
