import { useEffect, useEffectEvent, useRef, useState } from "react";
import type { SessionAnswer } from "../model/types";
import { QrSignIn, type QrView } from "./qr";
import { visibilityChannel } from "./visibility";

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

  if (!view || view.phase === "preparing") return <p className="vq-qr-wait">QR 코드 준비 중…</p>;
  if (view.phase === "failed") {
    return (
      <div className="vq-qr">
        <p className="vq-error" role="alert">
          {view.error}
        </p>
        <button type="button" className="primary wide" onClick={() => setAttempt((n) => n + 1)}>
          새 QR 코드 요청
        </button>
      </div>
    );
  }
  return (
    <div className="vq-qr" aria-busy={view.busy}>
      {view.image && <img className="vq-qr-code" src={view.image} width={192} height={192} alt="로그인용 QR 코드" />}
      <p className="vq-qr-number">
        확인 번호 <strong>{view.number}</strong>{" "}
        <span className="vq-qr-left">{session.current?.secondsLeft() ?? 0}초</span>
      </p>
      <p className="vq-hint">휴대폰 앱의 내 정보에서 QR 로그인을 선택하세요.</p>
      <p className="vq-hint">번호가 일치할 때만 승인하세요.</p>
    </div>
  );
}
