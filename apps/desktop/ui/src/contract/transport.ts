// The one module that knows how the page reaches the native side. Everything else goes
// through `invoke` and `listen` in bridge.ts; tests swap the transport for a fake.
//
// Wire form (shared with the native command handler and the contract fixtures), each crossing
// to and from the native side as one JSON text, which this module writes and reads:
//   request  {"cmd": name, "args": {...}}                      JSON arguments
//            {"cmd": name, "bytes": "<base64>", "headers": {...}} raw-byte arguments: the
//            message's trip to the native side keeps no typed array, so the shell transport
//            sends the page's Uint8Array as Base64, as the native side answers raw bytes
//            each also carries "key": the run's key, which the shell gives the top frame of
//            its own page only; calls without it are refused.
//   reply    {"ok": value} | {"bytes": "<base64>"} | {"err": text or {"message", "code"}}
//   events   the native side calls window.__qmDeliver(name, payload); messages on a
//            callback channel arrive as the event "ipc://channel" with {"id", "message"}.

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
export const RUN_KEY = "__qmRunKey";

interface ReplyHandler {
  postMessage(message: string): Promise<unknown>;
}

function nativeHandler(): ReplyHandler | undefined {
  const w = globalThis as { webkit?: { messageHandlers?: Record<string, ReplyHandler> } };
  return w.webkit?.messageHandlers?.[HANDLER_NAME];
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

/** The shell's script-message bridge: one reply handler, one page function for pushes. */
export function shellTransport(): Transport {
  const handler = nativeHandler();
  return {
    native: handler !== undefined,
    async send(request) {
      if (!handler) return { err: "internal: the native bridge is not available" };
      const key = (globalThis as Record<string, unknown>)[RUN_KEY];
      const wire = "bytes" in request ? { ...request, bytes: toBase64(request.bytes) } : request;
      return readReply(await handler.postMessage(JSON.stringify({ ...wire, key })));
    },
    connect(deliver) {
      (globalThis as Record<string, unknown>)[DELIVER_FUNCTION] = (event: unknown, payload: unknown) => {
        if (typeof event === "string") deliver(event, payload);
      };
    },
  };
}
