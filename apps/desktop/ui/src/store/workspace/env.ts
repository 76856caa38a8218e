// What the workspace needs from its surroundings, replaceable in tests.
import type { Message, ReadState, Uuid } from "../../model/types";

export interface WorkspaceEnv {
  now(): number;
  /** The window has focus and is not hidden. */
  attentive(): boolean;
  listMessages(channelId: Uuid, page: { before?: Uuid; after?: Uuid; around?: Uuid }): Promise<Message[]>;
  loadThread(channelId: Uuid, rootId: Uuid): Promise<Message[]>;
  loadMembers(channelId: Uuid): Promise<Uuid[]>;
  /** Marks a channel read up to a message; answers the new read state. */
  sendReadMark(channelId: Uuid, messageId: Uuid): Promise<ReadState | null>;
  reloadHiddenAndBlocked(): Promise<void>;
}

export const env: WorkspaceEnv = {
  now: () => Date.now(),
  attentive: () => typeof document === "undefined" || (document.hasFocus() && document.visibilityState === "visible"),
  listMessages: () => Promise.resolve([]),
  loadThread: () => Promise.resolve([]),
  loadMembers: () => Promise.resolve([]),
  sendReadMark: () => Promise.resolve(null),
  reloadHiddenAndBlocked: () => Promise.resolve(),
};
