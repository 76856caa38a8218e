import { useCallback, useEffect, useState } from "react";
import { commands, type NotificationStatus } from "../contract/commands";
import { Dialog } from "../ui/Dialog";
import { NOTIFY as T } from "./texts";

const DISMISSED_KEY = "qm.notificationBanner.dismissed";

function hint(s: NotificationStatus): string {
  if (s.permission === "policy") return T.hintPolicy;
  if (s.permission === "manifest") return T.hintManifest;
  if (s.permission === "undecided") return T.hintUndecided;
  if (s.platform === "windows") return T.hintWindows;
  if (s.platform === "macos") return T.hintMac;
  return T.hintOther;
}

async function query(request: boolean): Promise<NotificationStatus> {
  try {
    const s = await commands.notification_status({ request });
    return T.permission[s.permission] ? s : { platform: s.platform, permission: "unknown" };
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
    if (request && s.permission === "unknown") setNote(T.checkFailed);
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
      ? { label: T.details, run: () => setDetails(true) }
      : s.permission === "undecided"
        ? { label: T.allow, run: () => void refresh(true) }
        : { label: T.openSettings, run: () => void commands.open_notification_settings().catch(() => {}) };

  const banner = status && p !== "enabled" && p !== dismissed && (
    <div className="vq-notify" role="status">
      <span>{T.permission[p!]}</span>
      <button type="button" className="link" onClick={action(status).run}>
        {action(status).label}
      </button>
      <button
        type="button"
        className="icon"
        aria-label={T.dismiss}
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
        <Dialog title={T.title} onClose={() => setDetails(false)}>
          <h2>{T.title}</h2>
          <p>{status ? T.permission[status.permission] : T.checking}</p>
          {status && <p className="vq-hint">{hint(status)}</p>}
          {note && <p className="vq-hint">{note}</p>}
          <div className="vq-dialog-actions">
            <button type="button" className="ghost" aria-label={T.closeDetails} onClick={() => setDetails(false)}>
              {T.dismiss}
            </button>
            {desktop && p !== "policy" && p !== "manifest" && (
              <button type="button" className="secondary" onClick={action(status).run}>
                {p === "undecided" ? T.allow : T.openSettings}
              </button>
            )}
            <button type="button" className="secondary" onClick={() => void refresh()}>
              {T.recheck}
            </button>
            {testable && (
              <button
                type="button"
                className="primary"
                onClick={() =>
                  void commands.test_notification().then(
                    () => setNote(T.testRequested),
                    () => {},
                  )
                }
              >
                {T.test}
              </button>
            )}
          </div>
        </Dialog>
      )}
    </>
  );
}
