// The receipt list of a document form as a screen holds it: made with the page's photo, AI and
// OCR facilities, followed as it changes, and summed.
import { useEffect, useMemo, useSyncExternalStore } from "react";
import { readReceipt } from "../../data/approval";
import { bytesToBase64 } from "../../contract/bridge";
import { deviceEngine } from "./engine";
import { Receipts, type ReceiptState } from "./machine";
import { normalisePhoto, type PhotoSource } from "./photo";
import { receiptTotals } from "./total";

/** The receipt list of an open document form, with the page's photo, AI and OCR facilities. */
export function useReceipts(available: boolean): Receipts<PhotoSource> {
  const list = useMemo(
    () =>
      new Receipts<PhotoSource>(
        {
          normalise: normalisePhoto,
          ai: (photo) => readReceipt(bytesToBase64(photo.bytes)),
          engine: deviceEngine,
          newId: () => crypto.randomUUID(),
          setTimer: (fn, ms) => window.setTimeout(fn, ms),
          clearTimer: (h) => window.clearTimeout(h as number),
        },
        available,
      ),
    [available],
  );
  useEffect(() => () => list.close(), [list]);
  return list;
}

export function useReceiptState(list: Receipts<PhotoSource>) {
  return useSyncExternalStore(
    (fn) => list.subscribe(fn),
    () => list.get(),
  );
}

/** The sum of the receipts as they stand, worked out again only when the items change. */
export function useReceiptTotals(state: ReceiptState) {
  return useMemo(() => receiptTotals(state.items), [state.items]);
}
