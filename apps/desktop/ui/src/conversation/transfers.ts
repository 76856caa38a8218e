// The transfer table: every upload, download and direct transfer the native side reports.
import { commands } from "../contract/commands";
import { errorCode, ErrorCode } from "../contract/errors";
import type { TransferEvent } from "../contract/events";
import { createStore } from "../store/store";
import { env } from "../store/workspace";
import { applyTransfer, type Transfer } from "./sending";

/** How long the notice line above the transfer list stays. */
export const NOTICE_MS = 7000;

/** The transfer table, and the notice line where file and transfer failures outside a dialog show. */
export const transfers = createStore<{ table: Record<string, Transfer>; notice: string | null }>({
  table: {},
  notice: null,
});

let noticeTimer: ReturnType<typeof setTimeout> | null = null;

/** Shows a line above the transfer list for 7 seconds; null takes it away. */
export function showTransferNotice(text: string | null): void {
  if (noticeTimer) clearTimeout(noticeTimer);
  noticeTimer = text ? setTimeout(() => transfers.set({ notice: null }), NOTICE_MS) : null;
  transfers.set({ notice: text });
}

export function onTransferEvent(e: TransferEvent): void {
  const table = transfers.get().table;
  const next = applyTransfer(table, e, env.now());
  if (next !== table) transfers.set({ table: next });
}

export function dropTransfer(id: string): void {
  const { [id]: _, ...rest } = transfers.get().table;
  transfers.set({ table: rest });
}

/** Shows a finished download in its folder; a file that is gone takes its entry with it. */
export async function revealDownload(id: string): Promise<void> {
  try {
    await commands.reveal_download({ transferId: id });
  } catch (e) {
    if (errorCode(e) === ErrorCode.FileMissing) dropTransfer(id);
    else throw e;
  }
}
