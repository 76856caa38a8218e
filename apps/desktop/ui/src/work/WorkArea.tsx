import type { ReactNode } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { LibraryView } from "../library/LibraryView";
import { NoticesView } from "../notices/NoticesView";
import { OrgPanel } from "../people/OrgPanel";
import { OnlinePanel } from "../people/OnlinePanel";
import { TasksView } from "./TasksView";
import { SimpleView } from "./SimpleViews";
import { ActivityView } from "./ActivityView";
import { CalendarView } from "./CalendarView";
import { openView, togglePanel } from "./nav";
import { NAV } from "./texts";
import "./work.css";

// The main area for the work views (the channel view otherwise) and the people panels.

const VIEWS: Record<string, () => ReactNode> = {
  notices: () => <NoticesView />,
  tasks: () => <TasksView />,
  calendar: () => <CalendarView />,
  activity: () => <ActivityView />,
  library: () => <LibraryView />,
  threads: () => <SimpleView kind="threads" />,
  later: () => <SimpleView kind="later" />,
  scheduled: () => <SimpleView kind="scheduled" />,
};

export function WorkArea({ children }: { children: ReactNode }) {
  const kind = useStore(workspace, (s) => s.view.kind);
  const panel = useStore(workspace, (s) => (s.panel?.kind === "other" ? s.panel.name : null));
  const view = VIEWS[kind];
  return (
    <div className="qm-work-area">
      <div className="qm-work-main">{view ? view() : children}</div>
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
