import { Channel } from "../contract/bridge";
import { commands, type VisibilityPrompt } from "../contract/commands";
import { errorText } from "../contract/errors";
import type { SessionAnswer } from "../model/types";
import { FLOW } from "./texts";

export const QR_LIFETIME_MS = 90_000;
export const QR_POLL_DELAY_MS = 2_000;
export const QR_EXPIRED = FLOW.qrExpired;

export interface QrView {
  phase: "preparing" | "showing" | "failed" | "done";
  image: string | null;
  number: string | null;
  expiresAt: number;
  error: string | null;
  busy: boolean;
}

/**
 * One QR sign-in attempt: start, poll every 2 s after each empty answer, give up 90 s
 * after the code was issued. `stop` abandons it (screen closed or mode switched).
 */
export class QrSignIn {
  view: QrView = { phase: "preparing", image: null, number: null, expiresAt: 0, error: null, busy: false };
  private timer: ReturnType<typeof setTimeout> | null = null;
  private stopped = false;

  constructor(
    private readonly serverUrl: string,
    private readonly visibility: () => Channel<VisibilityPrompt>,
    private readonly onChange: (v: QrView) => void,
    private readonly onSignedIn: (a: SessionAnswer) => void,
    private readonly now: () => number = Date.now,
  ) {}

  private update(patch: Partial<QrView>): void {
    this.view = { ...this.view, ...patch };
    if (!this.stopped) this.onChange(this.view);
  }

  async start(): Promise<void> {
    this.update({ phase: "preparing", image: null, number: null, error: null });
    try {
      const r = await commands.qr_start({ serverUrl: this.serverUrl });
      if (this.stopped) return;
      this.update({
        phase: "showing",
        image: r.image,
        number: String(r.number),
        expiresAt: this.now() + QR_LIFETIME_MS,
      });
      this.schedule(r.poll_key);
    } catch (e) {
      this.fail(errorText(e));
    }
  }

  private schedule(pollKey: string): void {
    this.timer = setTimeout(() => void this.poll(pollKey), QR_POLL_DELAY_MS);
  }

  private fail(error: string): void {
    this.clear();
    this.update({ phase: "failed", error, busy: false });
  }

  private async poll(pollKey: string): Promise<void> {
    if (this.stopped) return;
    if (this.now() >= this.view.expiresAt) {
      this.fail(QR_EXPIRED);
      return;
    }
    this.update({ busy: true });
    const channel = this.visibility();
    try {
      const answer = await commands.qr_poll({ serverUrl: this.serverUrl, pollKey, visibility: channel });
      // stop() may have run while the poll was out
      // eslint-disable-next-line @typescript-eslint/no-unnecessary-condition
      if (this.stopped) return;
      this.update({ busy: false });
      if (answer) {
        this.update({ phase: "done" });
        this.onSignedIn(answer);
      } else if (this.now() >= this.view.expiresAt) {
        this.fail(QR_EXPIRED);
      } else {
        this.schedule(pollKey);
      }
    } catch (e) {
      // eslint-disable-next-line @typescript-eslint/no-unnecessary-condition -- as above
      if (!this.stopped) this.fail(errorText(e));
    } finally {
      channel.close();
    }
  }

  secondsLeft(): number {
    return Math.max(0, Math.ceil((this.view.expiresAt - this.now()) / 1000));
  }

  private clear(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  stop(): void {
    this.stopped = true;
    this.clear();
  }
}
