import { useEffect, useEffectEvent, useRef, useState } from "react";
import type { SessionAnswer } from "../model/types";
import { QrSignIn, type QrView } from "./qr";
import { visibilityChannel } from "./visibility";
import { QR } from "./texts";

export function QrPanel({ serverUrl, onSignedIn }: { serverUrl: string; onSignedIn: (a: SessionAnswer) => void }) {
  const [view, setView] = useState<QrView | null>(null);
  const [, tick] = useState(0);
  const session = useRef<QrSignIn | null>(null);
  const [attempt, setAttempt] = useState(0);
  // a new callback from the parent must not restart the session the phone is scanning
  const signedIn = useEffectEvent(onSignedIn);

  useEffect(() => {
    const s = new QrSignIn(serverUrl, visibilityChannel, setView, (a) => signedIn(a));
    session.current = s;
    void s.start();
    const t = setInterval(() => tick((n) => n + 1), 1000);
    return () => {
      s.stop();
      clearInterval(t);
    };
  }, [serverUrl, attempt]);

  if (!view || view.phase === "preparing") return <p className="vq-qr-wait">{QR.preparing}</p>;
  if (view.phase === "failed") {
    return (
      <div className="vq-qr">
        <p className="vq-error" role="alert">
          {view.error}
        </p>
        <button type="button" className="primary wide" onClick={() => setAttempt((n) => n + 1)}>
          {QR.again}
        </button>
      </div>
    );
  }
  return (
    <div className="vq-qr" aria-busy={view.busy}>
      {view.image && <img className="vq-qr-code" src={view.image} width={192} height={192} alt={QR.image} />}
      <p className="vq-qr-number">
        {QR.number} <strong>{view.number}</strong>{" "}
        <span className="vq-qr-left">{QR.secondsLeft(session.current?.secondsLeft() ?? 0)}</span>
      </p>
      <p className="vq-hint">{QR.where}</p>
      <p className="vq-hint">{QR.matchOnly}</p>
    </div>
  );
}
