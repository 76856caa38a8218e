import { useEffect, useState } from "react";
import { insideShell } from "../contract/bridge";
import { windowControls } from "../contract/shell";
import { windowDrag } from "../ui/windowDrag";
import { WINDOW as T } from "./texts";

/** The page's own title-bar buttons; the native frame is off. */
export function WindowControls({ standalone }: { standalone: boolean }) {
  const [maximized, setMaximized] = useState(false);
  const native = insideShell();

  useEffect(() => {
    if (!native) return;
    document.documentElement.classList.add("desktop-window");
    let timer: ReturnType<typeof setTimeout> | null = null;
    const query = () =>
      windowControls
        .isMaximized()
        .then(setMaximized)
        .catch(() => {});
    const onResize = () => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => void query(), 60);
    };
    void query();
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, [native]);

  useEffect(() => {
    document.documentElement.classList.toggle("window-maximized", maximized);
  }, [maximized]);

  if (!native) return null;
  return (
    <div className={`vq-titlebar${standalone ? " standalone" : ""}`} {...windowDrag}>
      <div className="vq-window-buttons">
        <button
          type="button"
          title={T.minimize}
          aria-label={T.minimize}
          onClick={() => void windowControls.minimize().catch(() => {})}
        >
          <span className="wc-min" />
        </button>
        <button
          type="button"
          title={maximized ? T.restore : T.maximize}
          aria-label={maximized ? T.restore : T.maximize}
          onClick={() => void windowControls.toggleMaximize().catch(() => {})}
        >
          <span className={maximized ? "wc-restore" : "wc-max"} />
        </button>
        <button
          type="button"
          className="wc-close-btn"
          title={T.closeTitle}
          aria-label={T.close}
          onClick={() => void windowControls.close().catch(() => {})}
        >
          <span className="wc-close" />
        </button>
      </div>
    </div>
  );
}
