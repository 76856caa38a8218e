import { useEffect, useMemo, useState } from "react";
import { Dialog } from "../ui/Dialog";
import { ErrorLine } from "../ui/ErrorLine";
import { useStore } from "../store/store";
import { hiddenStore, openThread, select, workspace } from "../store/workspace";
import { channelTitle } from "../model/channels";
import { UNREAD as T } from "./texts";
import { unreadItems } from "./unread";
import { inBatches, readOne, refreshUnread, type UnreadItem } from "../data/reads";

/** What the tray count stands for, each item opening its conversation or thread. */
export function UnreadDialog({ onClose }: { onClose: () => void }) {
  const state = useStore(workspace, (s) => s);
  const hidden = useStore(hiddenStore, (s) => s.upTo);
  const items = useMemo(() => unreadItems(state, hidden), [state, hidden]);
  const total = items.reduce((n, i) => n + i.count, 0);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    refreshUnread().catch(() => {});
  }, []);
  const go = (item: UnreadItem) => {
    onClose();
    if (item.rootId) void openThread(item.channel.id, item.rootId);
    else select(item.channel.id);
  };
  const readAll = async () => {
    setBusy(true);
    const failed = await inBatches(items.map((i) => () => readOne(i)));
    setBusy(false);
    if (failed > 0) setError(T.failed(failed));
    else onClose();
  };
  const me = state.me;
  return (
    <Dialog title={T.title(total)} onClose={onClose}>
      <h2>{T.title(total)}</h2>
      {items.length === 0 ? (
        <p>{T.none}</p>
      ) : (
        <ul className="vq-unread-list">
          {items.map((i) => (
            <li key={i.rootId ?? i.channel.id}>
              <button type="button" className="link" onClick={() => go(i)}>
                <span className="vq-hint">{T.kinds[i.kind]}</span>{" "}
                {channelTitle(i.channel, me?.user.id ?? null, me?.user ?? null)} <b>{i.count}</b>
              </button>
            </li>
          ))}
        </ul>
      )}
      <ErrorLine text={error} />
      {items.length > 0 && (
        <div className="vq-dialog-actions">
          <button type="button" disabled={busy} onClick={() => void readAll()}>
            {busy ? T.running : T.readAll}
          </button>
        </div>
      )}
    </Dialog>
  );
}
