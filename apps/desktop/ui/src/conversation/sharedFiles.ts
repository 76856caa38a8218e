// Files offered for direct transfer: what this user shares, how each offer's cloud delivery
// stands, and the status line and actions of its card in the message.
import { commands } from "../contract/commands";
import type { CloudEvent } from "../contract/events";
import type { P2pFile, Uuid } from "../model/types";
import { createStore } from "../store/store";
import type { Transfer } from "./sending";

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
  if (stopped) status = "공유가 중지된 파일입니다";
  else if (cloud?.state === "uploading") status = `클라우드에 올리는 중 ${pct(cloud.bytes, cloud.total)}%`;
  else if (cloud?.state === "failed") status = "클라우드 업로드 실패";
  else if (c.viaCloud?.state === "cancelled") status = "클라우드 업로드 취소됨";
  else if (direct?.state === "active") status = "보내는 중";
  else if (delivered) status = "전송 완료";
  else if (direct?.state === "failed") status = "직접 전송 실패";
  else if (c.waited >= NO_ANSWER_MS) status = "상대방 응답 없음";
  else status = "상대방 응답 대기 중";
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
  if (download?.state === "active") status = `클라우드에서 받는 중 ${pct(download.bytes, download.total)}%`;
  else if (download?.state === "done") {
    status = "클라우드에서 받았습니다";
    finished = download;
  } else if (cloud?.state === "waiting") status = `${who}님 PC에 클라우드 업로드를 요청하는 중…`;
  else if (cloud?.state === "uploading")
    status = `${who}님 PC에서 클라우드에 올리는 중${cloud.total > 0 ? ` ${pct(cloud.bytes, cloud.total)}%` : "…"}`;
  else if (direct?.state === "active") status = "받는 중";
  else if (direct?.state === "done") {
    status = "전송 완료";
    finished = direct;
  } else if (file.withdrawn === true) status = "공유가 중지된 파일입니다";
  else status = `${who}님에게 직접 받기`;
  const cloudBusy = cloud?.state === "waiting" || cloud?.state === "uploading" || cloud?.state === "ready";
  if (finished) actions.push("open", "reveal");
  else if (cloudBusy && download?.state !== "active") actions.push("cloudCancel");
  else if (!cloudBusy && direct?.state !== "active" && download?.state !== "active" && file.withdrawn !== true) {
    actions.push("receive");
    if (file.size <= c.uploadLimit) actions.push("cloudReceive");
  }
  const error =
    cloud?.state === "failed"
      ? cloud.error || "클라우드 업로드 실패"
      : direct?.state === "failed"
        ? direct.error || "직접 전송 실패"
        : download?.state === "failed"
          ? download.error || "실패"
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
      if (renewed === null) throw new Error("공유를 다시 시작하지 못했습니다. 파일이 이 PC에 있는지 확인해 주세요.");
      return;
    }
    case "open":
      return finished && commands.open_download({ transferId: finished.id });
    case "reveal":
      return finished && commands.reveal_download({ transferId: finished.id });
  }
}
