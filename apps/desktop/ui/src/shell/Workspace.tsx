import { useEffect } from "react";
import { useStore } from "../store/store";
import { hiddenStore, trayTotal, workspace } from "../store/workspace";
import { ConversationView } from "../conversation/ConversationView";
import { Sidebar } from "../workspace/Sidebar";
import { QuickSwitcher, isSwitcherOpen, toggleSwitcher } from "../workspace/QuickSwitcher";
import { SWITCHER, T } from "../workspace/texts";
import { PeopleButtons, WorkArea } from "../work/WorkArea";

function TopBar() {
  const hidden = useStore(hiddenStore, (s) => s.upTo);
  const unread = useStore(workspace, (s) => trayTotal(s, hidden));
  return (
    <header className="vq-topbar">
      <button type="button" className="vq-search" onClick={toggleSwitcher}>
        {T.search}
        <kbd>{SWITCHER.hint}</kbd>
      </button>
      {unread > 0 && (
        <span className="vq-unread" title={T.unreadTitle}>
          {unread}
          {T.unread}
        </span>
      )}
      <PeopleButtons />
    </header>
  );
}

/** The signed-in frame: the sidebar, the top bar and the current view. */
/** Ctrl (or ⌘) with K, F or G opens the quick switcher; inside it K closes it, F or G select its text. */
function useShortcuts(): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.shiftKey || e.altKey) return;
      const key = e.key.toLowerCase();
      if (key !== "k" && key !== "f" && key !== "g") return;
      e.preventDefault();
      if (key === "k" || !isSwitcherOpen(workspace.get().modal)) toggleSwitcher();
      else document.querySelector<HTMLInputElement>(".vq-switcher input")?.select();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}

export function Workspace() {
  useShortcuts();
  const switcher = useStore(workspace, (s) => isSwitcherOpen(s.modal));
  return (
    <main className="vq-workspace" aria-label={T.workspace}>
      <Sidebar />
      <div className="vq-main">
        <TopBar />
        <WorkArea>
          <ConversationView />
        </WorkArea>
      </div>
      {switcher && <QuickSwitcher />}
    </main>
  );
}
