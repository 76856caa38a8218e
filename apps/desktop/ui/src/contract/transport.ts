// The one module that knows how the page reaches the native side. Everything else goes
// through `invoke` and `listen` in bridge.ts; tests swap the transport for a fake.
//
// Wire form (shared with the native command handler and the contract fixtures), each crossing
// to and from the native side as JSON text, which this module writes and reads:
//   request  {"cmd": name, "args": {...}}                      JSON arguments
//            {"cmd": name, "bytes": "<base64>", "headers": {...}} raw-byte arguments: the
//            page's Uint8Array crosses as Base64, as the native side answers raw bytes
//            each also carries "id", unique to the call across reloads of the page.
//            The shell takes them posted to app://localhost/__calls in batches, one batch in
//            flight at a time so that they reach it in the page's order, each batch as
//            {"key": the run's key, "calls": [...]}: the shell gives the key to the top frame
//            of its own page only, and refuses batches without it.
//   taken    the post's answer: one entry per call, `true` (taken) or the call's reply (refused
//            as it arrived); one reply for the whole batch when the batch was refused.
//   reply    {"ok": value} | {"bytes": "<base64>"} | {"err": text or {"message", "code"}}
//   stream   what the shell sends: the page posts {"key", "calls": []} to
//            app://localhost/__stream and reads its answer for as long as it lives, a JSON
//            text a line: {"answer": id, "reply": reply} for a taken call, handed to
//            window.__qmAnswer(id, reply), and {"event": name, "payload": ...}, handed to
//            window.__qmDeliver(name, payload); messages on a callback channel arrive as the
//            event "ipc://channel" with {"id", "message"}.
// A stand-in for the native side in tests may instead provide webkit.messageHandlers.qm, whose
// postMessage(call text) resolves with what a call's entry in the post's answer would be, and
// call window.__qmDeliver and window.__qmAnswer itself.

export type WireRequest =
  { cmd: string; args: Record<string, unknown> } | { cmd: string; bytes: Uint8Array; headers: Record<string, string> };

export type WireReply = { ok: unknown } | { bytes: string } | { err: unknown };

export type Deliver = (event: string, payload: unknown) => void;

export interface Transport {
  send(request: WireRequest): Promise<WireReply>;
  /** Registers the single receiver of everything the native side pushes. */
  connect(deliver: Deliver): void;
  /** True when the page runs inside the desktop shell. */
  readonly native: boolean;
}

export const HANDLER_NAME = "qm";
export const DELIVER_FUNCTION = "__qmDeliver";
export const ANSWER_FUNCTION = "__qmAnswer";
export const RUN_KEY = "__qmRunKey";

export const CALLS_URL = "app://localhost/__calls";
export const STREAM_URL = "app://localhost/__stream";
/** A batch closes once it holds this much call text; a larger call goes alone. */
const BATCH_TEXT = 1 << 20;

/** Takes one call's text; resolves with its entry in the answer of the post that carried it. */
interface Poster {
  postMessage(call: string): Promise<unknown>;
}

function standIn(): Poster | undefined {
  const w = globalThis as { webkit?: { messageHandlers?: Record<string, Poster> } };
  return w.webkit?.messageHandlers?.[HANDLER_NAME];
}

/** Posts calls to the shell in batches, one post in flight, so they are taken in order. */
export function batchPoster(key: string, post: (body: string) => Promise<string> = postCalls): Poster {
  let queue: { call: string; taken: (entry: unknown) => void; failed: (e: unknown) => void }[] = [];
  let sending = false;
  async function drain() {
    sending = true;
    while (queue.length) {
      let size = 0;
      let count = 0;
      while (count < queue.length && (count === 0 || size + queue[count]!.call.length <= BATCH_TEXT))
        size += queue[count++]!.call.length;
      const batch = queue.slice(0, count);
      queue = queue.slice(count);
      try {
        const answer = JSON.parse(
          await post(`{"key":${JSON.stringify(key)},"calls":[${batch.map((b) => b.call).join(",")}]}`),
        ) as unknown;
        batch.forEach((b, i) => b.taken(Array.isArray(answer) ? answer[i] : answer));
      } catch (e) {
        for (const b of batch) b.failed(e);
      }
    }
    sending = false;
  }
  return {
    postMessage(call) {
      return new Promise((taken, failed) => {
        queue.push({ call, taken, failed });
        if (!sending) void drain();
      });
    },
  };
}

async function postCalls(body: string): Promise<string> {
  const response = await fetch(CALLS_URL, { method: "POST", body, headers: { "Content-Type": "application/json" } });
  return response.text();
}

/** Hands each line of `body` to `line` as it arrives, without its line break. */
export async function readLines(body: ReadableStream<Uint8Array>, line: (text: string) => void): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  let parts: string[] = [];
  for (;;) {
    const { value: bytes, done } = await reader.read();
    if (done) return;
    const value = decoder.decode(bytes, { stream: true });
    let start = 0;
    for (let end = value.indexOf("\n"); end >= 0; end = value.indexOf("\n", start)) {
      parts.push(value.slice(start, end));
      line(parts.join(""));
      parts = [];
      start = end + 1;
    }
    if (start < value.length) parts.push(value.slice(start));
  }
}

/** One line of the shell's stream, handed to the page function it is for. */
export function takeLine(text: string): void {
  let line: { event?: unknown; payload?: unknown; answer?: unknown; reply?: unknown } | null;
  try {
    line = JSON.parse(text) as typeof line;
  } catch {
    line = null;
  }
  const page = globalThis as Record<string, unknown>;
  const call = (name: string, ...args: unknown[]) => {
    const f = page[name];
    if (typeof f === "function") (f as (...a: unknown[]) => void)(...args);
  };
  if (line && typeof line.event === "string") call(DELIVER_FUNCTION, line.event, line.payload);
  else if (line && typeof line.answer === "string") call(ANSWER_FUNCTION, line.answer, line.reply);
  else console.error("the native side sent a line the page does not take", text.slice(0, 200));
}

function openStream(key: string): void {
  fetch(STREAM_URL, { method: "POST", body: JSON.stringify({ key, calls: [] }) })
    .then((response) => (response.body ? readLines(response.body, takeLine) : undefined))
    .then(
      () => console.error("the native side's stream ended"),
      (e: unknown) => console.error("the native side's stream failed", e),
    );
}

function nativePoster(): Poster | undefined {
  const stand = standIn();
  if (stand) return stand;
  const key = (globalThis as Record<string, unknown>)[RUN_KEY];
  if (typeof key !== "string") return undefined;
  openStream(key);
  return batchPoster(key);
}

/** Base64 of the bytes, built in slices so a large paste does not overflow the argument list. */
export function toBase64(bytes: Uint8Array): string {
  const SLICE = 0x8000;
  let text = "";
  for (let i = 0; i < bytes.length; i += SLICE) text += String.fromCharCode(...bytes.subarray(i, i + SLICE));
  return btoa(text);
}

/**
 * The reply as the page sees it. The native side answers JSON text; a stand-in for it in tests
 * may answer the parsed object itself.
 */
function readReply(reply: unknown): WireReply {
  let value = reply;
  if (typeof reply === "string") {
    try {
      value = JSON.parse(reply);
    } catch {
      value = undefined;
    }
  }
  if (value && typeof value === "object" && ("ok" in value || "err" in value || "bytes" in value)) {
    return value as WireReply;
  }
  return { err: "internal: malformed reply from the native bridge" };
}

/** A prefix no earlier page of this run used, so a late reply to a page that reloaded resolves nothing. */
function pagePrefix(): string {
  const words = crypto.getRandomValues(new Uint32Array(2));
  return Array.from(words, (w) => w.toString(36)).join("");
}

/** The shell's bridge: calls posted in order, one page function for replies, one for pushes. */
export function shellTransport(): Transport {
  const handler = nativePoster();
  const waiting = new Map<string, (reply: unknown) => void>();
  const prefix = pagePrefix();
  let next = 0;
  if (handler) {
    (globalThis as Record<string, unknown>)[ANSWER_FUNCTION] = (id: unknown, reply: unknown) => {
      const settle = typeof id === "string" ? waiting.get(id) : undefined;
      if (!settle) return;
      waiting.delete(id as string);
      settle(reply);
    };
  }
  return {
    native: handler !== undefined,
    async send(request) {
      if (!handler) return { err: "internal: the native bridge is not available" };
      const id = `${prefix}.${++next}`;
      const wire = "bytes" in request ? { ...request, bytes: toBase64(request.bytes) } : request;
      const answered = new Promise<unknown>((resolve) => waiting.set(id, resolve));
      let taken: unknown;
      try {
        taken = await handler.postMessage(JSON.stringify({ ...wire, id }));
      } catch (e) {
        waiting.delete(id);
        throw e;
      }
      if (taken !== true) {
        waiting.delete(id);
        return readReply(taken);
      }
      return readReply(await answered);
    },
    connect(deliver) {
      (globalThis as Record<string, unknown>)[DELIVER_FUNCTION] = (event: unknown, payload: unknown) => {
        if (typeof event === "string") deliver(event, payload);
      };
    },
  };
}
