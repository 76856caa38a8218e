import { listen } from "./bridge";
import type { ServerEvent } from "../model/events";
import type { PickedFile } from "./commands";

export type ConnectionStatus = "connecting" | "connected" | "disconnected" | "unauthorized";

export interface RetryInfo {
  attempt: number;
  delay_ms: number;
}

export interface TransferEvent {
  kind: "started" | "progress" | "route" | "completed" | "failed" | "cancelled";
  id: string;
  mode?: "server" | "p2p";
  direction?: "send" | "receive";
  filename?: string;
  total?: number;
  peer?: string | null;
  file_id?: string | null;
  bytes?: number;
  route?: string;
  error?: string;
}

export interface CloudEvent {
  kind: "requested" | "waiting" | "uploading" | "ready" | "failed" | "cancelled";
  offer_id?: string;
  requester?: string;
  bytes?: number;
  total?: number;
  attachment_id?: string;
  error?: string;
}

export interface UpdateProgress {
  downloaded: number;
  total?: number | null;
}

/** The native media room's news ("media://event"): only the keys of its kind are present. */
export interface NativeMediaEvent {
  kind:
    | "joined"
    | "peers"
    | "speaking"
    | "reconnecting"
    | "reconnected"
    | "disconnected"
    | "removed"
    | "device_error"
    | "video";
  room?: string;
  identity?: string;
  peers?: { identity: string; name: string; micOn: boolean; cameraOn: boolean; screenOn: boolean }[];
  identities?: string[];
  reason?: string;
  message?: string;
  /** A frame of a watched video: VP8 as sent, Base64; the timestamp in microseconds. */
  source?: "camera" | "screen";
  keyframe?: boolean;
  timestamp?: number;
  data?: string;
}

/** Every event the native side emits, with the payload the interface reads. */
export interface EventTypes {
  "gateway://event": ServerEvent;
  "gateway://status": ConnectionStatus;
  "gateway://retry": RetryInfo;
  "gateway://idle": boolean;
  "transfer://event": TransferEvent;
  "cloud://event": CloudEvent;
  "files://drag": boolean;
  "files://dropped": PickedFile[];
  "update-progress": UpdateProgress;
  "media://event": NativeMediaEvent;
}

export type EventName = keyof EventTypes;

export const EVENT_NAMES: readonly EventName[] = [
  "gateway://event",
  "gateway://status",
  "gateway://retry",
  "gateway://idle",
  "transfer://event",
  "cloud://event",
  "files://drag",
  "files://dropped",
  "update-progress",
  "media://event",
];

export function on<E extends EventName>(event: E, fn: (payload: EventTypes[E]) => void): () => void {
  return listen(event, fn);
}
