// Files offered for direct transfer: what this user shares, how each offer's cloud delivery
// stands, and the status line and actions of its card in the message.
import { commands } from "../contract/commands";
import type { CloudEvent } from "../contract/events";
import type { P2pFile, Uuid } from "../model/types";
import { createStore } from "../store/store";
import type { Transfer } from "./sending";
import { SHARED_STATUS as S } from "./texts";

export type CloudEntry =
  | { state: "waiting" }
  | { state: "uploading"; bytes: number; total: number }
  | { state: "ready"; attachmentId: string }
  | { state: "failed"; error: string };

export const cloudStore = createStore<{ byOffer: Record<string, CloudEntry> }>({ byOffer: {} });

export function applyCloud(table: Record<string, CloudEntry>, e: CloudEvent): Record<string, CloudEntry> {
  const id = e.offer_id;
  if (!id) return table;
  let entry: CloudEntry;
  switch (e.kind) {
    case "waiting":
      entry = { state: "waiting" };
      break;
    case "uploading":
      entry = { state: "uploading", bytes: e.bytes ?? 0, total: e.total ?? 0 };
      break;
    case "ready":
      entry = { state: "ready", attachmentId: e.attachment_id ?? "" };
      break;
    case "failed":
      entry = { state: "failed", error: e.error ?? "" };
      break;
    case "cancelled": {
      const { [id]: _, ...rest } = table;
      return rest;
    }
    default:
      return table;
  }
  return { ...table, [id]: entry };
}

export function onCloudEvent(e: CloudEvent): void {
  const table = cloudStore.get().byOffer;
  const next = applyCloud(table, e);
  if (next !== table) cloudStore.set({ byOffer: next });
}

/** The offers this user shares, read from the native side once and after every change. */
export const sharedStore = createStore<{ ids: ReadonlySet<string>; loaded: boolean }>({
  ids: new Set(),
  loaded: false,
});

let reading: Promise<void> | null = null;
const reread = new Set<string>();

/**
 * Makes sure the shared set has been read, and read again once for an offer it lacks: an
 * offer made since the last read (a file just sent directly) is not in it yet.
 */
export function checkShared(offerId: string): void {
  const s = sharedStore.get();
  if (!s.loaded) void loadShared();
  else if (!s.ids.has(offerId) && !reread.has(offerId)) {
    reread.add(offerId);
    void loadShared(true);
  }
}

export function loadShared(force = false): Promise<void> {
  if (reading && !force) return reading;
  reading = commands.p2p_shared().then(
    (ids) => sharedStore.set({ ids: new Set(ids), loaded: true }),
    () => sharedStore.set({ ids: sharedStore.get().ids, loaded: true }),
  );
  return reading;
}

/** How long the owner waits for the other side before the offer counts as unanswered. */
export const NO_ANSWER_MS = 10_000;

export interface CardInput {
  file: P2pFile;
  owner: boolean;
  ownerName: string;
  /** The offer is in this user's shared set. */
  shared: boolean;
  /** The newest direct transfer of this offer, and the newest server transfer of its cloud copy. */
  direct: Transfer | null;
  viaCloud: Transfer | null;
  cloud: CloudEntry | null;
  /** Milliseconds since the message was posted or the app started, whichever is later. */
  waited: number;
  canUpload: boolean;
  canShare: boolean;
  uploadLimit: number;
}

export type CardAction =
  "unshare" | "upload" | "restart" | "receive" | "cloudReceive" | "cloudCancel" | "open" | "reveal";

export interface CardView {
  status: string;
  actions: CardAction[];
  /** The transfer the open and reveal actions work on. */
  finished: Transfer | null;
  error: string | null;
}

const pct = (bytes: number, total: number) => (total > 0 ? Math.floor((bytes / total) * 100) : 0);

function ownerView(c: CardInput): CardView {
  const { file, cloud, direct } = c;
  const stopped = file.withdrawn === true || !c.shared;
  const delivered = direct?.state === "done" || !!file.cloud_attachment_id || cloud?.state === "ready";
  const actions: CardAction[] = [];
  let status: string;
  if (stopped) status = S.stopped;
  else if (cloud?.state === "uploading") status = S.uploading(pct(cloud.bytes, cloud.total));
  else if (cloud?.state === "failed") status = S.uploadFailed;
  else if (c.viaCloud?.state === "cancelled") status = S.uploadCancelled;
  else if (direct?.state === "active") status = S.sending;
  else if (delivered) status = S.delivered;
  else if (direct?.state === "failed") status = S.directFailed;
  else if (c.waited >= NO_ANSWER_MS) status = S.noAnswer;
  else status = S.waiting;
  if (stopped) {
    if (c.canShare) actions.push("restart");
  } else {
    actions.push("unshare");
    const busy = cloud?.state === "uploading" || direct?.state === "active";
    if (!delivered && !busy && c.waited >= NO_ANSWER_MS && c.canUpload && file.size <= c.uploadLimit)
      actions.push("upload");
  }
  return { status, actions, finished: null, error: null };
}

function receiverView(c: CardInput): CardView {
  const { file, cloud, direct, viaCloud: download } = c;
  const who = c.ownerName;
  const actions: CardAction[] = [];
  let finished: Transfer | null = null;
  let status: string;
  if (download?.state === "active") status = S.downloading(pct(download.bytes, download.total));
  else if (download?.state === "done") {
    status = S.downloaded;
    finished = download;
  } else if (cloud?.state === "waiting") status = S.asking(who);
  else if (cloud?.state === "uploading")
    status = S.ownerUploading(who, cloud.total > 0 ? pct(cloud.bytes, cloud.total) : null);
  else if (direct?.state === "active") status = S.receiving;
  else if (direct?.state === "done") {
    status = S.delivered;
    finished = direct;
  } else if (file.withdrawn === true) status = S.stopped;
  else status = S.receiveFrom(who);
  const cloudBusy = cloud?.state === "waiting" || cloud?.state === "uploading" || cloud?.state === "ready";
  if (finished) actions.push("open", "reveal");
  else if (cloudBusy && download?.state !== "active") actions.push("cloudCancel");
  else if (!cloudBusy && direct?.state !== "active" && download?.state !== "active" && file.withdrawn !== true) {
    actions.push("receive");
    if (file.size <= c.uploadLimit) actions.push("cloudReceive");
  }
  const error =
    cloud?.state === "failed"
      ? cloud.error || S.uploadFailed
      : direct?.state === "failed"
        ? direct.error || S.directFailed
        : download?.state === "failed"
          ? download.error || S.failed
          : null;
  return { status, actions, finished, error };
}

export const cardView = (c: CardInput): CardView => (c.owner ? ownerView(c) : receiverView(c));

/** The newest transfer of one mode that belongs to any of the given file ids. */
export function newestTransfer(
  table: Record<string, Transfer>,
  fileIds: readonly (string | null | undefined)[],
  mode: Transfer["mode"],
): Transfer | null {
  const ids = new Set(fileIds.filter((x): x is string => !!x));
  let best: Transfer | null = null;
  for (const t of Object.values(table))
    if (t.fileId !== null && ids.has(t.fileId) && t.mode === mode && (!best || t.startedAt >= best.startedAt)) best = t;
  return best;
}

export interface OfferPlace {
  ownerId: Uuid;
  messageId: Uuid;
  channelId: Uuid;
  threadId: Uuid | null;
  alsoInChannel: boolean;
}

/** Runs one card action through the native side. */
export async function runCardAction(action: CardAction, file: P2pFile, at: OfferPlace, finished: Transfer | null) {
  switch (action) {
    case "receive":
      return commands.p2p_receive({ ownerId: at.ownerId, file });
    case "cloudReceive":
      return commands.p2p_cloud_receive({ ownerId: at.ownerId, file });
    case "cloudCancel":
      return commands.p2p_cloud_cancel({ offerId: file.offer_id });
    case "unshare":
      await commands.p2p_unshare({ offerId: file.offer_id });
      return loadShared(true);
    case "upload":
      return commands.p2p_upload({ offerId: file.offer_id });
    case "restart": {
      const renewed = await commands.p2p_restart({
        target: {
          file,
          owner_id: at.ownerId,
          message_id: at.messageId,
          channel_id: at.channelId,
          thread_id: at.threadId,
          also_in_channel: at.alsoInChannel,
        },
      });
      await loadShared(true);
      // no new offer means the file can no longer be shared from this PC
      if (renewed === null) throw new Error(S.restartFailed);
      return;
    }
    case "open":
      return finished && commands.open_download({ transferId: finished.id });
    case "reveal":
      return finished && commands.reveal_download({ transferId: finished.id });
  }
}
