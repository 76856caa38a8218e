import { shellTransport, type Transport, type WireReply, type WireRequest } from "./transport";
import { type CommandError, toCommandError } from "./errors";

let transport: Transport | null = null;
const listeners = new Map<string, Set<(payload: unknown) => void>>();
const channels = new Map<number, Channel<unknown>>();
let nextChannelId = 1;

export const CHANNEL_EVENT = "ipc://channel";

function deliver(event: string, payload: unknown): void {
  if (event === CHANNEL_EVENT) {
    const p = payload as { id?: unknown; message?: unknown } | null;
    if (p && typeof p.id === "number") channels.get(p.id)?.receive(p.message);
    return;
  }
  for (const fn of listeners.get(event) ?? []) {
    try {
      fn(payload);
    } catch (e) {
      console.error(`listener of ${event} failed`, e);
    }
  }
}

/** Installs the transport; the application does this once, tests once per case. */
export function installTransport(t: Transport): void {
  transport = t;
  t.connect(deliver);
}

function current(): Transport {
  if (!transport) installTransport(shellTransport());
  return transport!;
}

export function insideShell(): boolean {
  return current().native;
}

/**
 * A callback channel: passed as an argument value, it lets the native side send
 * messages to the page while the command runs. On the wire it is {"__channel": id}.
 */
export class Channel<T> {
  readonly id = nextChannelId++;
  onmessage: (message: T) => void = () => {};
  constructor() {
    channels.set(this.id, this as Channel<unknown>);
  }
  receive(message: unknown): void {
    this.onmessage(message as T);
  }
  close(): void {
    channels.delete(this.id);
  }
  toJSON(): { __channel: number } {
    return { __channel: this.id };
  }
}

function encodeArgs(args: Record<string, unknown>): Record<string, unknown> {
  // Channels become their wire form; everything else is sent as JSON already is.
  return JSON.parse(JSON.stringify(args)) as Record<string, unknown>;
}

// The requests on their way to the native side, by command. A window driven by a test reads them
// (`window.__qmInFlight()`) to know when what it shows has loaded. A request with a callback
// channel is left out: it waits on the person or runs as long as its work does.
const inFlight = new Map<string, number>();

/** The requests sent and not answered yet, by command; those with a callback channel are not among them. */
export function requestsInFlight(): Record<string, number> {
  return Object.fromEntries(inFlight);
}

if (typeof navigator !== "undefined" && navigator.webdriver)
  (globalThis as Record<string, unknown>).__qmInFlight = requestsInFlight;

async function send(cmd: string, request: WireRequest, counted: boolean): Promise<WireReply> {
  if (counted) inFlight.set(cmd, (inFlight.get(cmd) ?? 0) + 1);
  try {
    return await current().send(request);
  } catch (e) {
    throw toCommandError(e instanceof Error ? e.message : e);
  } finally {
    if (counted) {
      const left = (inFlight.get(cmd) ?? 1) - 1;
      if (left > 0) inFlight.set(cmd, left);
      else inFlight.delete(cmd);
    }
  }
}

function settle(reply: WireReply): unknown {
  if ("err" in reply) throw toCommandError(reply.err);
  if ("bytes" in reply) return base64ToBytes(reply.bytes);
  return reply.ok === undefined ? null : reply.ok;
}

export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const waits = Object.values(args).some((v) => v instanceof Channel);
  return settle(await send(cmd, { cmd, args: encodeArgs(args) }, !waits)) as T;
}

export async function invokeBytes<T = unknown>(
  cmd: string,
  bytes: Uint8Array,
  headers: Record<string, string>,
): Promise<T> {
  return settle(await send(cmd, { cmd, bytes, headers }, true)) as T;
}

/** Listens to a named event; returns the function that stops listening. */
export function listen(event: string, fn: (payload: never) => void): () => void {
  current();
  let set = listeners.get(event);
  if (!set) listeners.set(event, (set = new Set()));
  const f = fn as (payload: unknown) => void;
  set.add(f);
  return () => set.delete(f);
}

export function base64ToBytes(text: string): Uint8Array {
  const bin = atob(text);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

export function bytesToBase64(bytes: Uint8Array): string {
  let bin = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(bin);
}

export type { CommandError };
