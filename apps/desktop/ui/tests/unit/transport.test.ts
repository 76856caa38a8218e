import { afterEach, describe, expect, it } from "vitest";
import {
  base64ToBytes,
  Channel,
  installTransport,
  invoke,
  invokeBytes,
  requestsInFlight,
} from "../../src/contract/bridge";
import { shellTransport, toBase64, type WireReply, type WireRequest } from "../../src/contract/transport";

type Posted = Record<string, unknown>;

/** A native side answering `answer`; what it was sent, each message parsed from its JSON text. */
function installHandler(answer: unknown): Posted[] {
  const posted: Posted[] = [];
  (globalThis as Record<string, unknown>).webkit = {
    messageHandlers: {
      qm: {
        postMessage: async (m: unknown) => {
          expect(typeof m).toBe("string");
          posted.push(JSON.parse(m as string) as Posted);
          return answer;
        },
      },
    },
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

  it("takes the native side's reply as one JSON text, and a test's stand-in's reply as the object itself", async () => {
    const answers: [unknown, WireReply][] = [
      [
        '{"ok":{"messages":[{"id":1,"content":"안녕 \\u2028"}]}}',
        { ok: { messages: [{ id: 1, content: "안녕 \u2028" }] } },
      ],
      ['{"ok":null}', { ok: null }],
      ['{"err":{"code":"network","message":"끊김"}}', { err: { code: "network", message: "끊김" } }],
      ['{"bytes":"AP+A"}', { bytes: "AP+A" }],
      [{ ok: [1, 2] }, { ok: [1, 2] }],
      ['{"ok":', { err: "internal: malformed reply from the native bridge" }],
      ["42", { err: "internal: malformed reply from the native bridge" }],
      ['"{\\"ok\\":1}"', { err: "internal: malformed reply from the native bridge" }],
      ['{"other":1}', { err: "internal: malformed reply from the native bridge" }],
      [undefined, { err: "internal: malformed reply from the native bridge" }],
    ];
    for (const [answer, expected] of answers) {
      installHandler(answer);
      expect(await shellTransport().send({ cmd: "list_messages", args: {} })).toEqual(expected);
    }
    installHandler('{"bytes":"AP+A"}');
    installTransport(shellTransport());
    expect(await invoke("preview_picked", {})).toEqual(new Uint8Array([0, 255, 128]));
  });

  it("passes JSON arguments as they are and refuses a malformed reply", async () => {
    const posted = installHandler({ something: 1 });
    const reply = await shellTransport().send({ cmd: "build_info", args: { a: [1] } });
    expect(posted[0]).toEqual({ cmd: "build_info", args: { a: [1] }, key: "run-key" });
    expect(reply).toEqual({ err: "internal: malformed reply from the native bridge" });
    expect(toBase64(new TextEncoder().encode("ab"))).toBe("YWI=");
  });
});

describe("the requests in flight", () => {
  it("count each command from its sending to its answer, failures too, and leave out those with a channel", async () => {
    const waiting: { request: WireRequest; answer: (r: WireReply) => void; fail: (e: Error) => void }[] = [];
    installTransport({
      native: true,
      connect: () => {},
      send: (request) => new Promise((answer, fail) => waiting.push({ request, answer, fail })),
    });
    const settled = (p: Promise<unknown>) =>
      p.then(
        () => "answered",
        () => "failed",
      );
    const first = settled(invoke("api_call", { method: "GET", path: "/a" }));
    const second = settled(invoke("api_call", { method: "GET", path: "/b" }));
    const bytes = settled(invokeBytes("append_paste", new Uint8Array([1]), {}));
    const prompt = new Channel<unknown>();
    const login = settled(invoke("login", { visibility: prompt }));
    expect(waiting.map((w) => w.request.cmd)).toEqual(["api_call", "api_call", "append_paste", "login"]);
    expect(requestsInFlight()).toEqual({ api_call: 2, append_paste: 1 });

    waiting[0]!.answer({ ok: null });
    expect(await first).toBe("answered");
    expect(requestsInFlight()).toEqual({ api_call: 1, append_paste: 1 });
    waiting[1]!.answer({ err: "서버 오류" });
    waiting[2]!.fail(new Error("the page went"));
    expect([await second, await bytes]).toEqual(["failed", "failed"]);
    expect(requestsInFlight()).toEqual({});
    waiting[3]!.answer({ ok: null });
    expect(await login).toBe("answered");
    expect(requestsInFlight()).toEqual({});
    prompt.close();
  });
});
