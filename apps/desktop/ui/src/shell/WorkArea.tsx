import { useEffect, useMemo, type ReactNode } from "react";
import { useStore } from "../store/store";
import { onlineOthers, workspace } from "../store/workspace";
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
  // counted again only when presence or the member list changes, not on every workspace change
  const members = useStore(workspace, (s) => s.members);
  const me = useStore(workspace, (s) => s.me);
  const onlineDevices = useStore(workspace, (s) => s.onlineDevices);
  const online = useMemo(() => onlineOthers({ members, me, onlineDevices }), [members, me, onlineDevices]);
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
