import { afterEach, describe, expect, it, vi } from "vitest";
import {
  base64ToBytes,
  Channel,
  installTransport,
  invoke,
  invokeBytes,
  requestsInFlight,
} from "../../src/contract/bridge";
import {
  batchPoster,
  readLines,
  shellTransport,
  takeLine,
  toBase64,
  type WireReply,
  type WireRequest,
} from "../../src/contract/transport";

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
  delete (globalThis as Record<string, unknown>).__qmAnswer;
});

const answer = (id: unknown, text: unknown) =>
  ((globalThis as Record<string, unknown>).__qmAnswer as (id: unknown, text: unknown) => void)(id, text);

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
      expect(m).toMatchObject({ cmd: "append_paste", headers: { "x-offset": "0" } });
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

  it("waits for a taken call's answer by its id, answers arriving in any order", async () => {
    const posted = installHandler(true);
    const transport = shellTransport();
    const first = transport.send({ cmd: "list_messages", args: { channel: "1" } });
    const second = transport.send({ cmd: "list_messages", args: { channel: "2" } });
    const [a, b] = posted.map((m) => m.id);
    expect(typeof a).toBe("string");
    expect(a).not.toBe(b);
    answer("someone else's call", '{"ok":"stray"}');
    answer(42, '{"ok":"stray"}');
    answer(b, '{"ok":{"channel":"2"}}');
    expect(await second).toEqual({ ok: { channel: "2" } });
    answer(a, '{"err":"끊김"}');
    answer(a, '{"ok":"twice"}');
    expect(await first).toEqual({ err: "끊김" });

    // A reloaded page's calls never take the ids of the page before it, whose late answers would
    // otherwise settle them.
    const later = installHandler(true);
    const again = shellTransport();
    void again.send({ cmd: "build_info", args: {} });
    expect([a, b]).not.toContain(later[0]!.id);
  });

  it("passes JSON arguments as they are and refuses a malformed reply", async () => {
    const posted = installHandler({ something: 1 });
    const reply = await shellTransport().send({ cmd: "build_info", args: { a: [1] } });
    expect(posted[0]).toEqual({ cmd: "build_info", args: { a: [1] }, id: expect.any(String) });
    expect(reply).toEqual({ err: "internal: malformed reply from the native bridge" });
    expect(toBase64(new TextEncoder().encode("ab"))).toBe("YWI=");
  });
});

describe("the shell's calls, posted in batches", () => {
  /** A shell that holds each post until the test answers it. */
  function heldShell() {
    const posts: {
      body: { key: string; calls: { cmd: string }[] };
      answer: (text: string) => void;
      fail: () => void;
    }[] = [];
    const post = (text: string) =>
      new Promise<string>((answer, fail) =>
        posts.push({ body: JSON.parse(text), answer, fail: () => fail(new Error("the post failed")) }),
      );
    return { posts, poster: batchPoster("run-key", post) };
  }
  const call = (cmd: string, extra: Record<string, unknown> = {}) =>
    JSON.stringify({ cmd, args: {}, id: cmd, ...extra });
  const settle = () => new Promise((r) => setTimeout(r, 0));

  it("keeps one post in flight and sends what came meanwhile as the next, in the page's order", async () => {
    const { posts, poster } = heldShell();
    const first = poster.postMessage(call("a"));
    const later = ["b", "c", "d"].map((c) => poster.postMessage(call(c)));
    await settle();
    expect(posts.map((p) => p.body.calls.map((c) => c.cmd))).toEqual([["a"]]);
    expect(posts[0]!.body.key).toBe("run-key");
    posts[0]!.answer("[true]");
    expect(await first).toBe(true);
    await settle();
    expect(posts.map((p) => p.body.calls.map((c) => c.cmd))).toEqual([["a"], ["b", "c", "d"]]);
    // each call gets its own entry: taken, or refused as it arrived
    posts[1]!.answer('[true,{"err":"internal: malformed message: no call id"},true]');
    expect(await Promise.all(later)).toEqual([true, { err: "internal: malformed message: no call id" }, true]);
  });

  it("gives a batch's refusal to each of its calls, fails the calls of a failed post and goes on", async () => {
    const { posts, poster } = heldShell();
    const held = poster.postMessage(call("a"));
    const refused = [poster.postMessage(call("b")), poster.postMessage(call("c"))];
    await settle();
    posts[0]!.answer("[true]");
    await held;
    await settle();
    const refusal = { err: "internal: invocations are served for the application's own page only" };
    posts[1]!.answer(JSON.stringify(refusal));
    expect(await Promise.all(refused)).toEqual([refusal, refusal]);
    const lost = poster.postMessage(call("d"));
    await settle();
    posts[2]!.fail();
    await expect(lost).rejects.toThrow("the post failed");
    const next = poster.postMessage(call("e"));
    await settle();
    posts[3]!.answer("[true]");
    expect(await next).toBe(true);
    expect(posts.map((p) => p.body.calls.map((c) => c.cmd))).toEqual([["a"], ["b", "c"], ["d"], ["e"]]);
  });

  it("closes a batch at about a megabyte of calls; a larger call goes on its own", async () => {
    const { posts, poster } = heldShell();
    const pasted = "A".repeat(700_000);
    const held = poster.postMessage(call("first"));
    const queued = ["p1", "p2", "p3"].map((c) => poster.postMessage(call(c, { bytes: pasted })));
    const huge = poster.postMessage(call("huge", { bytes: "B".repeat(3_000_000) }));
    await settle();
    posts[0]!.answer("[true]");
    for (let i = 1; i < 5; i++) {
      await settle();
      posts[i]!.answer(`[${posts[i]!.body.calls.map(() => "true").join(",")}]`);
    }
    await Promise.all([held, ...queued, huge]);
    expect(posts.map((p) => p.body.calls.map((c) => c.cmd))).toEqual([["first"], ["p1"], ["p2"], ["p3"], ["huge"]]);
  });
});

describe("the shell's stream of events and answers", () => {
  const streamOf = (chunks: Uint8Array[]) =>
    new ReadableStream<Uint8Array>({
      start(c) {
        for (const chunk of chunks) c.enqueue(chunk);
        c.close();
      },
    });

  it("hands over each line whole, however the bytes were cut", async () => {
    const lines = [
      '{"event":"a","payload":"안녕 \u2028"}',
      "",
      '{"answer":"p.1","reply":{"ok":1}}',
      "x".repeat(50_000),
    ];
    const bytes = new TextEncoder().encode(lines.join("\n") + "\n");
    // cut into pieces of every size from one byte, so that some fall inside a Korean letter
    for (const size of [1, 2, 3, 7, 4096, bytes.length]) {
      const chunks: Uint8Array[] = [];
      for (let i = 0; i < bytes.length; i += size) chunks.push(bytes.subarray(i, i + size));
      const got: string[] = [];
      await readLines(streamOf(chunks), (l) => got.push(l));
      expect(got).toEqual(lines);
    }
    // a last line without its line break is not handed over
    const got: string[] = [];
    await readLines(streamOf([new TextEncoder().encode('{"event":"a"}\n{"ev')]), (l) => got.push(l));
    expect(got).toEqual(['{"event":"a"}']);
  });

  it("hands events to __qmDeliver and answers to __qmAnswer, and nothing else to either", () => {
    const page = globalThis as Record<string, unknown>;
    const seen: unknown[][] = [];
    page.__qmDeliver = (...a: unknown[]) => seen.push(["event", ...a]);
    page.__qmAnswer = (...a: unknown[]) => seen.push(["answer", ...a]);
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    try {
      takeLine('{"event":"gateway://event","payload":{"t":"ready"}}');
      takeLine('{"answer":"p.1","reply":{"err":"끊김"}}');
      takeLine('{"event":"no-payload"}');
      for (const bad of [
        '{"err":"internal: invocations are served for the application\'s own page only"}',
        "{",
        "42",
        "null",
      ])
        takeLine(bad);
      expect(seen).toEqual([
        ["event", "gateway://event", { t: "ready" }],
        ["answer", "p.1", { err: "끊김" }],
        ["event", "no-payload", undefined],
      ]);
      expect(errors).toHaveBeenCalledTimes(4);
    } finally {
      errors.mockRestore();
      delete page.__qmDeliver;
    }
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
