import { useEffect, useRef, useState } from "react";
import { commands } from "../contract/commands";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { Dialog } from "../ui/Dialog";
import { useNow } from "../ui/useNow";
import { CONNECTION as T } from "./texts";

export const DIALOG_AFTER_MS = 3000;

export function formatDuration(ms: number): string {
  const s = Math.floor(ms / 1000);
  if (s < 60) return T.seconds(s);
  if (s < 3600) return T.minutes(Math.floor(s / 60), s % 60);
  return T.hours(Math.floor(s / 3600), Math.floor((s % 3600) / 60));
}

export function connectionTitle(online: boolean, everConnected: boolean): string {
  if (!online) return T.offline;
  return everConnected ? T.lost : T.unreachable;
}

export function connectionStatus(conn: string, retryAt: number | null, now: number): string {
  if (conn === "connecting") return T.connecting;
  if (retryAt !== null && retryAt > now) return T.retryIn(Math.ceil((retryAt - now) / 1000));
  return T.retrySoon;
}

const reconnect = () => void commands.reconnect_now().catch(() => {});

export function ConnectionBanner() {
  const conn = useStore(workspace, (s) => s.conn);
  const retry = useStore(workspace, (s) => s.connRetry);
  // the seconds of the strip count on twice a second
  const now = useNow(500, Date.now);
  const [online, setOnline] = useState(navigator.onLine);
  const [dialog, setDialog] = useState<"closed" | "open" | "dismissed">("closed");
  const [back, setBack] = useState(false);
  const everConnected = useRef(false);
  // when the connection was lost: set once on the way down, kept through every retry
  const lostAt = useRef<number | null>(null);
  const failures = useRef(0);
  const startedAt = useRef(Date.now());
  const dialogWasShown = useRef(false);

  useEffect(() => {
    const up = () => {
      setOnline(true);
      if (workspace.get().conn !== "connected") reconnect();
    };
    const down = () => setOnline(false);
    const visible = () => {
      if (document.visibilityState === "visible" && workspace.get().conn !== "connected") reconnect();
    };
    window.addEventListener("online", up);
    window.addEventListener("offline", down);
    document.addEventListener("visibilitychange", visible);
    return () => {
      window.removeEventListener("online", up);
      window.removeEventListener("offline", down);
      document.removeEventListener("visibilitychange", visible);
    };
  }, []);

  useEffect(() => {
    if (conn === "connected") {
      everConnected.current = true;
      lostAt.current = null;
      failures.current = 0;
      if (dialogWasShown.current) {
        setBack(true);
        const t = setTimeout(() => setBack(false), 3000);
        dialogWasShown.current = false;
        setDialog("closed");
        return () => clearTimeout(t);
      }
      setDialog("closed");
    } else {
      lostAt.current ??= Date.now();
    }
  }, [conn]);

  useEffect(() => {
    if (retry) failures.current = retry.attempt;
  }, [retry]);

  const down = conn !== "connected";
  const downFor = now - (lostAt.current ?? startedAt.current);
  useEffect(() => {
    if (down && downFor >= DIALOG_AFTER_MS && dialog === "closed") {
      setDialog("open");
      dialogWasShown.current = true;
    }
  }, [down, downFor, dialog]);

  useEffect(() => {
    if (dialog !== "open") return;
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && setDialog("dismissed");
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [dialog]);

  if (!down)
    return back ? (
      <div className="vq-conn ok" role="status">
        {T.back}
      </div>
    ) : null;

  const title = connectionTitle(online, everConnected.current);
  const status = connectionStatus(conn, retry?.at ?? null, now);
  const early = !everConnected.current && now - startedAt.current < DIALOG_AFTER_MS;
  return (
    <>
      <div className="vq-conn" role="status">
        {early ? T.firstConnect : `${title} · ${status}`}
        {!early && conn !== "connecting" && (
          <button type="button" className="link" onClick={reconnect}>
            {T.reconnectNow}
          </button>
        )}
        {dialog === "dismissed" && (
          <button type="button" className="link" onClick={() => setDialog("open")}>
            {T.details}
          </button>
        )}
      </div>
      {dialog === "open" && (
        <Dialog title={title} onClose={() => setDialog("dismissed")}>
          <h2>{title}</h2>
          <p>{online ? T.retrying : T.waitingForNetwork}</p>
          <p className="vq-hint">{status}</p>
          <dl className="vq-facts">
            <dt>{T.downFor}</dt>
            <dd>{formatDuration(downFor)}</dd>
            <dt>{T.attempts}</dt>
            <dd>{failures.current > 0 ? T.failed(failures.current) : failures.current}</dd>
          </dl>
          <div className="vq-dialog-actions">
            <button type="button" className="ghost" onClick={() => setDialog("dismissed")}>
              {T.close}
            </button>
            {conn !== "connecting" && (
              <button type="button" className="primary" onClick={reconnect}>
                {T.reconnectNow}
              </button>
            )}
          </div>
        </Dialog>
      )}
    </>
  );
}
