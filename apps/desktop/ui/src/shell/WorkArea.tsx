import { useEffect, type ReactNode } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { unreadNotices } from "../notices/api";
import { OrgPanel } from "../people/OrgPanel";
import { OnlinePanel } from "../people/OnlinePanel";
import { gtd, loadGtd } from "../work/tasks";
import { openView, togglePanel } from "../store/nav";
import { NAV } from "../work/texts";
import "../work/work.css";

// The main area beside the people panels, and the sidebar counts the work views keep: unread
// notices (fetched again whenever notices change) and the tasks waiting in the inbox.

function setViewCount(kind: string, n: number): void {
  const counts = workspace.get().viewCounts;
  if (counts[kind] !== n) workspace.set({ viewCounts: { ...counts, [kind]: n } });
}

function useViewCounts(): void {
  const revision = useStore(workspace, (s) => s.noticeRevision);
  const conn = useStore(workspace, (s) => s.conn);
  const inbox = useStore(gtd, (s) => s.state?.tasks.filter((t) => t.status === "inbox").length ?? 0);
  useEffect(() => {
    let live = true;
    unreadNotices()
      .then((n) => live && setViewCount("notices", n))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [revision]);
  useEffect(() => {
    if (conn === "connected") loadGtd().catch(() => undefined);
  }, [conn]);
  useEffect(() => setViewCount("tasks", inbox), [inbox]);
}

export function WorkArea({ children }: { children: ReactNode }) {
  useViewCounts();
  const panel = useStore(workspace, (s) => (s.panel?.kind === "other" ? s.panel.name : null));
  return (
    <div className="qm-work-area">
      <div className="qm-work-main">{children}</div>
      {panel === "org" && <OrgPanel />}
      {panel === "online" && <OnlinePanel />}
    </div>
  );
}

/** The top bar's people buttons. */
export function PeopleButtons() {
  const online = useStore(workspace, (s) =>
    s.onlineDevices === null
      ? null
      : Object.values(s.members).filter((m) => m.online && m.user.id !== s.me?.user.id).length,
  );
  const unseen = useStore(workspace, (s) => s.activityUnseen);
  const inActivity = useStore(workspace, (s) => s.view.kind === "activity");
  return (
    <>
      <button
        type="button"
        className="secondary"
        onClick={() => (inActivity ? workspace.set({ view: { kind: "channel" } }) : openView("activity"))}
      >
        {NAV.activity}
        {unseen > 0 && <span className="vq-badge">{unseen > 99 ? "99+" : unseen}</span>}
      </button>
      <button type="button" className="secondary" onClick={() => togglePanel("online")}>
        {NAV.online}
        {online !== null && <span className="qm-count">{online}</span>}
      </button>
      <button type="button" className="secondary" onClick={() => togglePanel("org")}>
        {NAV.org}
      </button>
    </>
  );
}
