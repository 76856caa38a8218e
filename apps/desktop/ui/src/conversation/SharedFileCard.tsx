import { useEffect, useState } from "react";
import { errorText } from "../contract/errors";
import { has } from "../model/permissions";
import type { Message, P2pFile } from "../model/types";
import { useStore } from "../store/store";
import { permissionsIn, workspace } from "../store/workspace";
import { uploadLimit } from "./fileSend";
import { fileSize } from "../model/preview";
import {
  NO_ANSWER_MS,
  cardView,
  cloudStore,
  checkShared,
  newestTransfer,
  runCardAction,
  sharedStore,
  type CardAction,
} from "./sharedFiles";
import { transfers } from "./transfers";
import { showToast } from "../store/toast";
import { SHARED_CARD as CARD } from "./texts";

/** The page's start: an owner restarted since posting waits again from here. */
const pageStart = Date.now();

/** A file offered for direct transfer, with its state and what this user can do with it. */
export function SharedFileCard({ file, message }: { file: P2pFile; message: Message }) {
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const channel = useStore(workspace, (s) => s.channels[message.channel_id]);
  const ownerId = message.author.user_id ?? "";
  const ownerName = useStore(workspace, (s) => s.members[ownerId]?.user.display_name ?? message.author.name);
  // until the set is read the offer counts as shared, so no card claims a stop it has not seen
  const shared = useStore(sharedStore, (s) => !s.loaded || s.ids.has(file.offer_id));
  const sharedLoaded = useStore(sharedStore, (s) => s.loaded);
  const cloud = useStore(cloudStore, (s) => s.byOffer[file.offer_id] ?? null);
  const table = useStore(transfers, (s) => s.table);
  const limit = useStore(uploadLimit, (s) => s.bytes);
  const [now, setNow] = useState(() => Date.now());
  const [busy, setBusy] = useState<CardAction | null>(null);
  const [error, setError] = useState<string | null>(null);
  const owner = !!meId && meId === ownerId;
  const since = Math.max(Date.parse(message.created_at) || 0, pageStart);
  const waited = now - since;

  useEffect(() => {
    if (owner) checkShared(file.offer_id);
  }, [owner, file.offer_id, sharedLoaded]);
  // the owner's status turns to "no answer" by itself once the wait is over
  useEffect(() => {
    if (!owner || waited >= NO_ANSWER_MS) return;
    const t = setTimeout(() => setNow(Date.now()), NO_ANSWER_MS - waited);
    return () => clearTimeout(t);
  }, [owner, waited]);

  const perms = permissionsIn(channel);
  const cloudId = cloud?.state === "ready" ? cloud.attachmentId : file.cloud_attachment_id;
  const view = cardView({
    file,
    owner,
    ownerName,
    shared,
    direct: newestTransfer(table, [file.offer_id], "p2p"),
    viaCloud: newestTransfer(table, [file.offer_id, cloudId], "server"),
    cloud,
    waited,
    canUpload: has(perms, "ATTACH_FILES"),
    canShare: has(perms, "SHARE_P2P"),
    uploadLimit: limit,
  });
  const act = (a: CardAction) => {
    setBusy(a);
    setError(null);
    runCardAction(
      a,
      file,
      {
        ownerId,
        messageId: message.id,
        channelId: message.channel_id,
        threadId: message.thread_id ?? null,
        alsoInChannel: message.also_in_channel === true,
      },
      view.finished,
    ).then(
      () => {
        setBusy(null);
        if (a === "restart") showToast({ text: CARD.restarted });
      },
      (e: unknown) => {
        setBusy(null);
        setError(errorText(e));
      },
    );
  };
  return (
    <div className="vq-file-card vq-shared-file" data-testid="shared-file" data-offer-id={file.offer_id}>
      <b>{file.filename}</b> <span className="vq-tag">P2P</span> <span className="vq-hint">{fileSize(file.size)}</span>
      <p className="vq-hint" role="status">
        {view.status}
      </p>
      <div className="vq-shared-actions">
        {view.actions.map((a) => (
          <button
            key={a}
            type="button"
            className="secondary"
            disabled={busy !== null}
            title={a === "cloudReceive" ? CARD.cloudHint : undefined}
            onClick={() => act(a)}
          >
            {CARD[a]}
          </button>
        ))}
      </div>
      {(error ?? view.error) && (
        <p className="vq-error" role="alert">
          {error ?? view.error}
        </p>
      )}
    </div>
  );
}
