// What the workspace needs from its surroundings, replaceable in tests.
import type { Message, Uuid } from "../../model/types";

export interface WorkspaceEnv {
  now(): number;
  /** The window has focus and is not hidden. */
  attentive(): boolean;
  listMessages(channelId: Uuid, page: { before?: Uuid; after?: Uuid; around?: Uuid }): Promise<Message[]>;
  loadThread(channelId: Uuid, rootId: Uuid): Promise<Message[]>;
  loadMembers(channelId: Uuid): Promise<Uuid[]>;
  reloadHiddenAndBlocked(): Promise<void>;
}

export const env: WorkspaceEnv = {
  now: () => Date.now(),
  attentive: () => typeof document === "undefined" || (document.hasFocus() && document.visibilityState === "visible"),
  listMessages: () => Promise.resolve([]),
  loadThread: () => Promise.resolve([]),
  loadMembers: () => Promise.resolve([]),
  reloadHiddenAndBlocked: () => Promise.resolve(),
};
