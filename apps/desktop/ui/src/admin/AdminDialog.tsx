import { useState } from "react";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { ADMIN_TABS, adminTabs, openingTab, type AdminTab } from "../model/gates";
import { Boundary } from "../ui/Boundary";
import { Dialog } from "../ui/Dialog";
import { MembersTab } from "./Members";
import { RolesTab } from "./Roles";
import { OrgTab } from "./OrgTab";
import { AppsTab } from "./AppsTab";
import { ReportsTab } from "./ReportsTab";
import { ScmTab } from "./ScmTab";
import { ServerTab } from "./ServerTab";
import { GroupsTab } from "./Groups";
import { ADMIN } from "./texts";
import "./admin.css";

const SCREENS: Record<AdminTab, (p: { focus?: string }) => React.JSX.Element> = {
  members: MembersTab,
  roles: RolesTab,
  groups: GroupsTab,
  org: OrgTab,
  bots: AppsTab,
  scm: ScmTab,
  reports: ReportsTab,
  server: ServerTab,
};

export function AdminDialog({ requested, focus }: { requested?: AdminTab; focus?: string }) {
  const perms = useStore(workspace, myPermissions);
  const [tab, setTab] = useState<AdminTab | null>(() => openingTab(perms, requested));
  const tabs = adminTabs(perms);
  const close = () => workspace.set({ modal: null });
  const current = tab && tabs.includes(tab) ? tab : (tabs[0] ?? null);
  const Screen = current ? SCREENS[current] : null;
  return (
    <Dialog form title={ADMIN.title} onClose={close} wide>
      <div className="qw-tabs" role="tablist">
        {ADMIN_TABS.filter((t) => tabs.includes(t.key)).map((t) => (
          <button key={t.key} type="button" role="tab" aria-selected={t.key === current} onClick={() => setTab(t.key)}>
            {t.label}
          </button>
        ))}
      </div>
      <div role="tabpanel" className="qw-admin">
        <Boundary key={current}>{Screen && <Screen focus={current === requested ? focus : undefined} />}</Boundary>
      </div>
    </Dialog>
  );
}
