// Files dragged onto the window: the native side says when a drag is over it and hands over
// the dropped files already registered; the open conversation's composer takes them as it
// takes picked ones, and with no composer able to take them they are released at once.
import { commands, type PickedFile } from "../contract/commands";
import { on } from "../contract/events";
import { createStore } from "../store/store";

export const drops = createStore<{ dragging: boolean }>({ dragging: false });

type Receiver = (files: PickedFile[]) => void;
let receiver: Receiver | null = null;

/** Makes `take` the taker of dropped files until the returned function is called. */
export function receiveDrops(take: Receiver): () => void {
  receiver = take;
  return () => {
    if (receiver === take) receiver = null;
  };
}

/** Lets the native side close the files the page will not send; failures are not shown. */
export function releaseFiles(files: readonly { token: string; source?: unknown }[]): void {
  const tokens = files.filter((f) => !f.source).map((f) => f.token);
  if (tokens.length > 0) commands.forget_files({ tokens }).catch(() => {});
}

export function onDrag(over: boolean): void {
  drops.set({ dragging: over });
}

export function onDropped(files: PickedFile[]): void {
  drops.set({ dragging: false });
  if (!Array.isArray(files) || files.length === 0) return;
  if (receiver) receiver(files);
  else releaseFiles(files);
}

export function wireDrops(): void {
  on("files://drag", onDrag);
  on("files://dropped", onDropped);
}
