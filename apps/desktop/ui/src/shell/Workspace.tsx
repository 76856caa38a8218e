import { useStore } from "../store/store";
import { hiddenStore, trayTotal, workspace } from "../store/workspace";
import { ConversationView } from "../conversation/ConversationView";
import { Sidebar } from "../workspace/Sidebar";
import { T } from "../workspace/texts";

function TopBar() {
  const hidden = useStore(hiddenStore, (s) => s.upTo);
  const unread = useStore(workspace, (s) => trayTotal(s, hidden));
  return (
    <header className="vq-topbar">
      {unread > 0 && (
        <span className="vq-unread" title={T.unreadTitle}>
          {unread}
          {T.unread}
        </span>
      )}
    </header>
  );
}

/** The signed-in frame: the sidebar, the top bar and the current view. */
export function Workspace() {
  return (
    <main className="vq-workspace" aria-label={T.workspace}>
      <Sidebar />
      <div className="vq-main">
        <TopBar />
        <ConversationView />
      </div>
    </main>
  );
}
