// The views the main area can show besides the channel view. A view with a label is also a
// navigation entry of the sidebar, in this table's order; each feature adds its own line.
import type { ComponentType } from "react";
import type { WorkspaceState } from "../store/workspace";
import { SearchView } from "../workspace/SearchView";
import { APPROVAL_VIEW, ApprovalView } from "../approval/ApprovalView";
import { NoticesView } from "../notices/NoticesView";
import { LibraryView } from "../library/LibraryView";
import { ActivityView } from "../work/ActivityView";
import { CalendarView } from "../work/CalendarView";
import { SavedView } from "../work/SavedView";
import { ScheduledView } from "../work/ScheduledView";
import { ThreadsView } from "../work/ThreadsView";
import { TasksView } from "../work/TasksView";
import { NAV } from "../work/texts";
import { A } from "../approval/texts";
import { isCompleted } from "../work/saved";
import { BrowseView } from "../workspace/BrowseView";

export type ViewState = WorkspaceState["view"];

export interface WorkspaceView {
  kind: string;
  /** The sidebar entry's text; a view without one is reached otherwise (the search button). */
  label?: string;
  /** The entry's count, shown when above 0. */
  count?: (s: WorkspaceState) => number;
  /** Whether the entry shows at all. */
  shown?: (s: WorkspaceState) => boolean;
  View: ComponentType<{ view: ViewState }>;
}

export const VIEWS: WorkspaceView[] = [
  { kind: "search", View: SearchView },
  { kind: "activity", View: ActivityView },
  { kind: "notices", label: NAV.notices, count: (s) => s.viewCounts.notices ?? 0, View: NoticesView },
  {
    kind: APPROVAL_VIEW,
    label: A.title,
    count: (s) => s.viewCounts[APPROVAL_VIEW] ?? 0,
    shown: (s) => s.approvalsEnabled,
    View: ApprovalView,
  },
  { kind: "calendar", label: NAV.calendar, View: CalendarView },
  { kind: "tasks", label: NAV.tasks, count: (s) => s.viewCounts.tasks ?? 0, View: TasksView },
  { kind: "library", label: NAV.library, View: LibraryView },
  { kind: "threads", label: NAV.threads, count: (s) => Object.keys(s.unreadThreads).length, View: ThreadsView },
  {
    kind: "later",
    label: NAV.later,
    count: (s) => Object.values(s.saved).filter((x) => !isCompleted(x)).length,
    View: SavedView,
  },
  {
    kind: "scheduled",
    label: NAV.scheduled,
    count: (s) => Object.keys(s.scheduled).length,
    shown: (s) => Object.keys(s.scheduled).length > 0,
    View: ScheduledView,
  },
  { kind: "browse", label: NAV.browse, View: BrowseView },
];

export const viewOf = (kind: string) => VIEWS.find((v) => v.kind === kind);
