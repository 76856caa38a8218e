import { useEffect, useState } from "react";
import type { Member } from "../model/types";
import { useStore } from "../store/store";
import { presenceOf, workspace } from "../store/workspace";
import { loadBuild } from "../store/updates";
import { Menu } from "../ui/Menu";
import { McpDialog } from "./McpDialog";
import { myDialog, openMyDialog } from "./myDialogs";
import { PauseDialog, ScheduleDialog } from "./PresenceDialogs";
import { ProfileDialog } from "./ProfileDialog";
import { ProfileHost } from "./ProfileView";
import { StatusDialog } from "./StatusDialog";
import { useUserMenu } from "./useUserMenu";
import { panelPresence } from "./userMenu";

/** The user panel at the foot of the sidebar and the user menu it opens. */
export function UserPanel() {
  const me = useStore(workspace, (s) => (s.me ? s.members[s.me.user.id] : undefined));
  useEffect(() => void loadBuild(), []);
  // a dialog left open goes with the session that opened it
  useEffect(() => () => openMyDialog(null), []);
  return me ? <OwnPanel me={me} /> : null;
}

/** The user's avatar, name, presence and status, the menu under them and its dialogs. */
function OwnPanel({ me }: { me: Member }) {
  const invisible = useStore(workspace, (s) => !!s.me?.invisible);
  const dialog = useStore(myDialog, (s) => s.open);
  const [menu, setMenu] = useState(false);
  const now = Date.now();
  const items = useUserMenu(me, now);
  const status = me.profile.status;
  const close = () => openMyDialog(null);
  return (
    <div className="qm-user-panel">
      <button
        type="button"
        data-testid="user-panel"
        aria-haspopup="menu"
        aria-expanded={menu}
        onClick={() => setMenu(!menu)}
      >
        <span className="qm-avatar" data-presence={presenceOf(me, now) ?? undefined}>
          {me.user.avatar_url ? (
            <img src={me.user.avatar_url} alt="" width={28} height={28} />
          ) : (
            me.user.display_name[0]
          )}
        </span>
        <span className="qm-user-name">{me.user.display_name}</span>
        <span className="qm-hint" data-testid="user-presence">
          {panelPresence(me, invisible, now)}
        </span>
        <span>
          {status?.emoji ?? ""} {status?.text ?? ""}
        </span>
      </button>
      {menu && <Menu onClose={() => setMenu(false)} items={items} />}
      {dialog === "status" && <StatusDialog me={me} onClose={close} />}
      {dialog === "profile" && <ProfileDialog me={me} onClose={close} />}
      {dialog === "mcp" && <McpDialog me={me} onClose={close} />}
      {dialog === "pause" && <PauseDialog onClose={close} />}
      {dialog === "schedule" && <ScheduleDialog me={me} onClose={close} />}
      <ProfileHost />
    </div>
  );
}
