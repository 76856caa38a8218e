import { useEffect } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { updates } from "../store/updates";
import { boot, enterApp, wireSession } from "./session";
import { SignIn } from "../signin/SignIn";
import { VisibilityDialog } from "../signin/VisibilityDialog";
import { WindowControls } from "./WindowControls";
import { UpdatePrompt } from "./UpdatePrompt";
import { ConnectionBanner } from "./ConnectionBanner";
import { NotificationBanner } from "./NotificationBanner";
import { Workspace } from "./Workspace";
import { ConsentGate } from "./ConsentGate";
import { wireConsent } from "./consent";
import { WINDOW } from "./texts";

export function Startup() {
  return (
    <div className="vq-startup" role="status" aria-label={WINDOW.starting}>
      <img src="/app-icon.svg" width={94} height={94} alt="" />
      <span className="vq-dots">
        <i />
        <i />
        <i />
      </span>
    </div>
  );
}

export function App() {
  const phase = useStore(workspace, (s) => s.phase);
  const required = useStore(updates, (s) => s.required);

  useEffect(() => {
    wireSession();
    wireConsent();
  }, []);
  useEffect(() => {
    if (phase === "boot") void boot();
  }, [phase]);

  return (
    <div className={`vq-app phase-${phase}`}>
      <WindowControls standalone={phase !== "app" || required !== null} />
      <UpdatePrompt />
      {phase === "boot" && <Startup />}
      {phase === "login" && <SignIn onSignedIn={enterApp} />}
      {phase === "app" && (
        <>
          <ConnectionBanner />
          <NotificationBanner />
          <ConsentGate placeholder={<Startup />}>
            <Workspace />
          </ConsentGate>
        </>
      )}
      <VisibilityDialog />
    </div>
  );
}
