import { useEffect, useRef, useState } from "react";
import { commands } from "../contract/commands";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { Dialog } from "../ui/Dialog";

export const DIALOG_AFTER_MS = 3000;

export function formatDuration(ms: number): string {
  const s = Math.floor(ms / 1000);
  if (s < 60) return `${s}초`;
  if (s < 3600) return `${Math.floor(s / 60)}분 ${s % 60}초`;
  return `${Math.floor(s / 3600)}시간 ${Math.floor((s % 3600) / 60)}분`;
}

export function connectionTitle(online: boolean, everConnected: boolean): string {
  if (!online) return "인터넷 연결이 끊겼습니다";
  return everConnected ? "서버와 연결이 끊겼습니다" : "서버에 연결할 수 없습니다";
}

export function connectionStatus(conn: string, retryAt: number | null, now: number): string {
  if (conn === "connecting") return "연결하는 중…";
  if (retryAt !== null && retryAt > now) return `${Math.ceil((retryAt - now) / 1000)}초 후에 다시 연결합니다`;
  return "잠시 후 다시 연결합니다";
}

const reconnect = () => void commands.reconnect_now().catch(() => {});

export function ConnectionBanner() {
  const conn = useStore(workspace, (s) => s.conn);
  const retry = useStore(workspace, (s) => s.connRetry);
  const [now, setNow] = useState(Date.now());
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
    const t = setInterval(() => setNow(Date.now()), 500);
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
      clearInterval(t);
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
        다시 연결되었습니다
      </div>
    ) : null;

  const title = connectionTitle(online, everConnected.current);
  const status = connectionStatus(conn, retry?.at ?? null, now);
  const early = !everConnected.current && now - startedAt.current < DIALOG_AFTER_MS;
  return (
    <>
      <div className="vq-conn" role="status">
        {early ? "서버에 연결하는 중…" : `${title} · ${status}`}
        {!early && conn !== "connecting" && (
          <button type="button" className="link" onClick={reconnect}>
            지금 다시 연결
          </button>
        )}
        {dialog === "dismissed" && (
          <button type="button" className="link" onClick={() => setDialog("open")}>
            자세히
          </button>
        )}
      </div>
      {dialog === "open" && (
        <Dialog title={title} onClose={() => setDialog("dismissed")}>
          <h2>{title}</h2>
          <p>
            {online
              ? "자동으로 다시 연결하고 있습니다. 연결되면 그동안 온 메시지를 다시 불러옵니다."
              : "네트워크가 돌아오면 바로 다시 연결합니다. Wi-Fi나 랜선을 확인해 주세요."}
          </p>
          <p className="vq-hint">{status}</p>
          <dl className="vq-facts">
            <dt>끊긴 시간</dt>
            <dd>{formatDuration(downFor)}</dd>
            <dt>시도</dt>
            <dd>{failures.current > 0 ? `${failures.current}번 실패` : failures.current}</dd>
          </dl>
          <div className="vq-dialog-actions">
            <button type="button" className="ghost" onClick={() => setDialog("dismissed")}>
              닫기
            </button>
            {conn !== "connecting" && (
              <button type="button" className="primary" onClick={reconnect}>
                지금 다시 연결
              </button>
            )}
          </div>
        </Dialog>
      )}
    </>
  );
}
