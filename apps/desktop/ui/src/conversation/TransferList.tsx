import { commands } from "../contract/commands";
import { errorText } from "../contract/errors";
import { useStore } from "../store/store";
import { env, workspace } from "../store/workspace";
import { transferStatus, visibleTransfers, type Transfer } from "./sending";
import { dropTransfer, revealDownload, showTransferNotice, transfers } from "./transfers";
import { T, TRANSFER_LINE } from "./texts";
import { Icon } from "../ui/icons";
import { useNow } from "../ui/useNow";

function Row({ t }: { t: Transfer }) {
  const peer = useStore(workspace, (s) => (t.peer ? (s.members[t.peer]?.user.display_name ?? null) : null));
  const https = useStore(workspace, (s) => s.serverUrl.startsWith("https:"));
  const relayed = t.mode === "p2p" && t.route === "relay";
  const protectedNow = t.mode === "p2p" ? t.route !== null : https;
  const pct = t.total > 0 ? Math.min(100, (t.bytes / t.total) * 100) : 0;
  const act = (p: Promise<unknown>) => p.catch((e: unknown) => showTransferNotice(errorText(e)));
  let button: [string, () => void];
  if (t.state === "active") button = [T.cancel, () => act(commands.cancel_transfer({ transferId: t.id }))];
  else if (t.state === "done" && t.direction === "receive" && t.mode === "server")
    button = [T.reveal, () => act(revealDownload(t.id))];
  else button = [T.close, () => dropTransfer(t.id)];
  return (
    <li className={`vq-transfer ${t.state}`} data-testid="transfer" data-transfer-id={t.id}>
      <Icon name={t.direction === "send" ? "upload" : "download"} />
      <b className="vq-transfer-name">{t.filename}</b>
      {t.mode === "p2p" && <span className="vq-tag">P2P</span>}
      {relayed && (
        <span className="vq-tag" title={T.relayedTitle}>
          {T.relayed}
        </span>
      )}
      {protectedNow && (
        <span className="vq-tag" title={t.mode === "p2p" ? T.e2eTitle : T.httpsTitle}>
          {T.encryptedTag}
        </span>
      )}
      <span className="vq-transfer-status">{transferStatus(t, peer, https)}</span>
      {t.state === "active" && <progress max={100} value={pct} />}
      <button type="button" onClick={button[1]}>
        {button[0]}
      </button>
    </li>
  );
}

/** The transfers in the bottom corner: active and failed ones, and those finished a moment ago. */
export function TransferList() {
  const table = useStore(transfers, (s) => s.table);
  const now = useNow(Object.keys(table).length > 0 ? 1000 : null);
  const notice = useStore(transfers, (s) => s.notice);
  const shown = visibleTransfers(table, Math.max(now, env.now()));
  if (shown.length === 0 && !notice) return null;
  return (
    <div className="vq-transfers">
      {notice && (
        <p className="vq-transfer-notice" role="alert">
          {notice}
          <button type="button" aria-label={T.close} onClick={() => showTransferNotice(null)}>
            ×
          </button>
        </p>
      )}
      {shown.length > 0 && (
        <ul aria-label={TRANSFER_LINE.list}>
          {shown.map((t) => (
            <Row key={t.id} t={t} />
          ))}
        </ul>
      )}
    </div>
  );
}
