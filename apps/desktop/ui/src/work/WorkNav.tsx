import { useEffect, useState } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { unreadNotices } from "../notices/api";
import { gtd, loadGtd } from "./tasks";
import { openView, type WorkKind } from "./nav";
import { NAV } from "./texts";

// The sidebar's work entries, above the channel sections.

const count = (n: number) => (n > 99 ? "99+" : String(n));

export function WorkNav() {
  const view = useStore(workspace, (s) => s.view.kind);
  const revision = useStore(workspace, (s) => s.noticeRevision);
  const conn = useStore(workspace, (s) => s.conn);
  const threads = useStore(workspace, (s) => Object.keys(s.unreadThreads).length);
  const saved = useStore(workspace, (s) => Object.values(s.saved).filter((x) => !x.completed).length);
  const scheduled = useStore(workspace, (s) => Object.keys(s.scheduled).length);
  const inbox = useStore(gtd, (s) => s.state?.tasks.filter((t) => t.status === "inbox").length ?? 0);
  const [notices, setNotices] = useState(0);

  useEffect(() => {
    let live = true;
    unreadNotices()
      .then((n) => live && setNotices(n))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [revision]);

  useEffect(() => {
    if (conn === "connected") loadGtd().catch(() => undefined);
  }, [conn]);

  const entries: [WorkKind, string, number, boolean?][] = [
    ["notices", NAV.notices, notices, true],
    ["calendar", NAV.calendar, 0],
    ["tasks", NAV.tasks, inbox],
    ["library", NAV.library, 0],
    ["threads", NAV.threads, threads],
    ["later", NAV.later, saved],
  ];
  if (scheduled > 0) entries.push(["scheduled", NAV.scheduled, scheduled]);
  return (
    <ul className="qm-work-nav" aria-label={NAV.notices}>
      {entries.map(([kind, label, n, bold]) => (
        <li key={kind}>
          <button
            type="button"
            className={`vq-side-item${view === kind ? " active" : ""}${bold && n > 0 ? " unread" : ""}`}
            data-testid="nav-entry"
            data-view={kind}
            aria-current={view === kind ? "page" : undefined}
            onClick={() => openView(kind)}
          >
            <span className="vq-side-name">{label}</span>
            {n > 0 && <span className="vq-badge">{count(n)}</span>}
          </button>
        </li>
      ))}
    </ul>
  );
}
