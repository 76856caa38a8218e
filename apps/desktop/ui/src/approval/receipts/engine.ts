// The device engine as the receipt list uses it: a module worker of our own, one request at
// a time, terminated when the list lets it go.
import type { Engine, Photo } from "./machine";

export function deviceEngine(): Engine {
  const worker = new Worker(new URL("./ocr.worker.ts", import.meta.url), { type: "module", name: "receipt-worker" });
  let pending: ((v: string | null) => void) | null = null;
  worker.onmessage = (e: MessageEvent<unknown>) => {
    const done = pending;
    pending = null;
    done?.(typeof e.data === "string" ? e.data : null);
  };
  worker.onerror = () => {
    const done = pending;
    pending = null;
    done?.(null);
  };
  return {
    read: (photo: Photo) =>
      new Promise<string | null>((resolve) => {
        pending = resolve;
        worker.postMessage(new Blob([photo.bytes as BlobPart], { type: "image/jpeg" }));
      }),
    terminate: () => worker.terminate(),
  };
}
