import { useCallback, useEffect, useState } from "react";
import { commands, type NotificationStatus } from "../contract/commands";

export const PERMISSION_TEXT: Record<string, string> = {
  enabled: "이 PC에서 알림이 허용되어 있습니다.",
  unknown: "이 PC의 알림 권한을 확인할 수 없습니다.",
  undecided: "새 메시지 알림을 받으려면 Mac에서 알림을 허용해 주세요.",
  denied: "이 PC에서 Vantrel Vedov 알림이 꺼져 있습니다.",
  banners_off: "Mac에서 알림 배너가 꺼져 있습니다.",
  sound_off: "Mac에서 알림 사운드가 꺼져 있습니다.",
  system_off: "Windows 전체 알림이 꺼져 있습니다.",
  policy: "조직 정책으로 Windows 알림이 차단되어 있습니다.",
  manifest: "Windows에서 이 앱의 알림을 사용할 수 없습니다.",
};

const DISMISSED_KEY = "qm.notificationBanner.dismissed";

function hint(s: NotificationStatus): string {
  if (s.permission === "policy") return "알림을 받으려면 조직 관리자에게 문의해 주세요.";
  if (s.permission === "manifest") return "앱 설치 상태를 확인하거나 관리자에게 문의해 주세요.";
  if (s.permission === "undecided") return "알림 허용을 누른 뒤 macOS 창에서 허용을 선택하세요.";
  if (s.platform === "windows")
    return "설정 → 시스템 → 알림에서 전체 알림과 Vantrel Zuduv의 배너 및 소리를 확인하세요. 방해 금지가 켜져 있으면 배너가 표시되지 않을 수 있습니다.";
  if (s.platform === "macos")
    return "시스템 설정 → 알림 → Vantrel Zuduv에서 알림 허용, 배너, 사운드를 확인하세요. 집중 모드에서는 배너가 표시되지 않을 수 있습니다.";
  return "시스템 알림 설정에서 Vantrel Vedov를 확인해 주세요.";
}

async function query(request: boolean): Promise<NotificationStatus> {
  try {
    const s = await commands.notification_status({ request });
    return PERMISSION_TEXT[s.permission] ? s : { platform: s.platform, permission: "unknown" };
  } catch {
    return { platform: "unknown", permission: "unknown" };
  }
}

export function NotificationBanner() {
  const [status, setStatus] = useState<NotificationStatus | null>(null);
  const [dismissed, setDismissed] = useState(() => localStorage.getItem(DISMISSED_KEY));
  const [details, setDetails] = useState(false);
  const [note, setNote] = useState<string | null>(null);

  const refresh = useCallback(async (request = false) => {
    const s = await query(request);
    setStatus(s);
    if (request && s.permission === "unknown") setNote("권한을 확인하지 못했습니다. 시스템 설정을 확인해 주세요.");
  }, []);

  useEffect(() => {
    void refresh();
    const onFocus = () => void refresh();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [refresh]);

  const p = status?.permission;
  const action = (s: NotificationStatus) =>
    s.permission === "policy" || s.permission === "manifest"
      ? { label: "자세히", run: () => setDetails(true) }
      : s.permission === "undecided"
        ? { label: "알림 허용", run: () => void refresh(true) }
        : { label: "시스템 설정 열기", run: () => void commands.open_notification_settings().catch(() => {}) };

  const banner = status && p !== "enabled" && p !== dismissed && (
    <div className="vq-notify" role="status">
      <span>{PERMISSION_TEXT[p!]}</span>
      <button type="button" className="link" onClick={action(status).run}>
        {action(status).label}
      </button>
      <button
        type="button"
        className="icon"
        aria-label="닫기"
        onClick={() => {
          localStorage.setItem(DISMISSED_KEY, p!);
          setDismissed(p!);
        }}
      >
        ×
      </button>
    </div>
  );

  const desktop = status && (status.platform === "windows" || status.platform === "macos");
  const testable = p === "enabled" || p === "sound_off" || p === "banners_off" || p === "unknown";
  return (
    <>
      {banner}
      {details && (
        <div className="vq-backdrop">
          <div className="vq-dialog" role="dialog" aria-modal="true" aria-labelledby="ns-title">
            <h2 id="ns-title">알림 설정</h2>
            <p>{status ? PERMISSION_TEXT[status.permission] : "알림 권한을 확인하는 중…"}</p>
            {status && <p className="vq-hint">{hint(status)}</p>}
            {note && <p className="vq-hint">{note}</p>}
            <div className="vq-dialog-actions">
              <button type="button" className="ghost" aria-label="알림 설정 닫기" onClick={() => setDetails(false)}>
                닫기
              </button>
              {desktop && p !== "policy" && p !== "manifest" && (
                <button type="button" className="secondary" onClick={action(status).run}>
                  {p === "undecided" ? "알림 허용" : "시스템 설정 열기"}
                </button>
              )}
              <button type="button" className="secondary" onClick={() => void refresh()}>
                다시 확인
              </button>
              {testable && (
                <button
                  type="button"
                  className="primary"
                  onClick={() =>
                    void commands.test_notification().then(
                      () => setNote("테스트 알림을 요청했습니다. 배너와 알림 센터를 확인하세요."),
                      () => {},
                    )
                  }
                >
                  테스트 알림
                </button>
              )}
            </div>
          </div>
        </div>
      )}
    </>
  );
}
