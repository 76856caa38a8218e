import { useEffect, useState } from "react";
import { insideShell } from "../contract/bridge";
import { windowControls } from "../contract/shell";
import { windowDrag } from "../ui/windowDrag";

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
          title="최소화"
          aria-label="최소화"
          onClick={() => void windowControls.minimize().catch(() => {})}
        >
          <span className="wc-min" />
        </button>
        <button
          type="button"
          title={maximized ? "이전 크기로 복원" : "최대화"}
          aria-label={maximized ? "이전 크기로 복원" : "최대화"}
          onClick={() => void windowControls.toggleMaximize().catch(() => {})}
        >
          <span className={maximized ? "wc-restore" : "wc-max"} />
        </button>
        <button
          type="button"
          className="wc-close-btn"
          title="닫기 · 트레이가 있으면 트레이로 최소화, 없으면 종료"
          aria-label="닫기"
          onClick={() => void windowControls.close().catch(() => {})}
        >
          <span className="wc-close" />
        </button>
      </div>
    </div>
  );
}
