import type { Transport, WireReply, WireRequest } from "../../src/contract/transport";
import { installTransport } from "../../src/contract/bridge";
import { bytesToBase64 } from "../../src/contract/bridge";
import type { CommandCase } from "./fixtures";

type Responder = (req: WireRequest) => WireReply | Promise<WireReply>;

/** A transport that records every request and answers from a queue of responders. */
export class FakeTransport implements Transport {
  readonly native = true;
  readonly sent: WireRequest[] = [];
  private deliverFn: (event: string, payload: unknown) => void = () => {};
  private responders = new Map<string, Responder[]>();

  connect(deliver: (event: string, payload: unknown) => void): void {
    this.deliverFn = deliver;
  }

  async send(req: WireRequest): Promise<WireReply> {
    this.sent.push(req);
    const queue = this.responders.get(req.cmd);
    const r = queue && queue.length > 1 ? queue.shift()! : queue?.[0];
    if (!r) return { err: `internal: no fake answer for ${req.cmd}` };
    return r(req);
  }

  on(cmd: string, ...responders: Responder[]): this {
    this.responders.set(cmd, responders);
    return this;
  }

  /** Answers like a fixture case, sending its channel messages first. */
  fixture(cmd: string, ...cases: CommandCase[]): this {
    return this.on(
      cmd,
      ...cases.map((c) => (req: WireRequest) => {
        if (c.channel && "args" in req) {
          const ch = Object.values(req.args).find((v) => v && typeof v === "object" && "__channel" in v) as
            { __channel: number } | undefined;
          for (const m of c.channel) if (ch) this.emit("ipc://channel", { id: ch.__channel, message: m });
        }
        if (c.error !== undefined) return { err: c.error };
        if (c.answerBytes !== undefined) return { bytes: c.answerBytes };
        return { ok: c.answer ?? null };
      }),
    );
  }

  emit(event: string, payload: unknown): void {
    this.deliverFn(event, payload);
  }

  requests(cmd: string): WireRequest[] {
    return this.sent.filter((r) => r.cmd === cmd);
  }

  args(cmd: string, i = 0): Record<string, unknown> {
    const r = this.requests(cmd)[i];
    if (!r || !("args" in r)) throw new Error(`no JSON request ${cmd}#${i}`);
    return r.args;
  }
}

export function installFake(): FakeTransport {
  const fake = new FakeTransport();
  installTransport(fake);
  return fake;
}

export { bytesToBase64 };
