import { afterEach, describe, expect, it } from "vitest";
import { base64ToBytes } from "../../src/contract/bridge";
import { shellTransport, toBase64 } from "../../src/contract/transport";

type Posted = Record<string, unknown>;

function installHandler(answer: unknown): Posted[] {
  const posted: Posted[] = [];
  (globalThis as Record<string, unknown>).webkit = {
    messageHandlers: { qm: { postMessage: async (m: Posted) => (posted.push(m), answer) } },
  };
  (globalThis as Record<string, unknown>).__qmRunKey = "run-key";
  return posted;
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).webkit;
  delete (globalThis as Record<string, unknown>).__qmRunKey;
});

describe("the shell transport", () => {
  it("sends raw bytes as Base64 text, every byte value and a paste larger than one slice", async () => {
    const big = new Uint8Array(70_000).map((_, i) => (i * 31 + 7) & 0xff);
    for (const bytes of [new Uint8Array([0, 255, 128, 10]), big, new Uint8Array(0)]) {
      const posted = installHandler({ ok: null });
      const reply = await shellTransport().send({ cmd: "append_paste", bytes, headers: { "x-offset": "0" } });
      expect(reply).toEqual({ ok: null });
      expect(posted).toHaveLength(1);
      const m = posted[0]!;
      expect(typeof m.bytes).toBe("string");
      expect(m.bytes).toBe(Buffer.from(bytes).toString("base64"));
      expect(base64ToBytes(m.bytes as string)).toEqual(bytes);
      expect(m).toMatchObject({ cmd: "append_paste", headers: { "x-offset": "0" }, key: "run-key" });
    }
  });

  it("passes JSON arguments as they are and refuses a malformed reply", async () => {
    const posted = installHandler({ something: 1 });
    const reply = await shellTransport().send({ cmd: "build_info", args: { a: [1] } });
    expect(posted[0]).toEqual({ cmd: "build_info", args: { a: [1] }, key: "run-key" });
    expect(reply).toEqual({ err: "internal: malformed reply from the native bridge" });
    expect(toBase64(new TextEncoder().encode("ab"))).toBe("YWI=");
  });
});
