import { useState } from "react";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { hasAny } from "../model/permissions";
import { ChannelSettings } from "./ChannelSettings";
import { CreateChannel } from "./CreateChannel";
import { ChannelManager } from "./ChannelManager";
import { MENU as T } from "./texts";
import { MenuButton } from "../work/Menu";

/** The menu of the sidebar's channel section: creating a channel and the open channel's settings. */
export function ChannelsMenu() {
  const canCreate = useStore(workspace, (s) =>
    hasAny(myPermissions(s), ["CREATE_CHANNELS", "CREATE_PRIVATE_CHANNELS", "ADMINISTRATOR"]),
  );
  const active = useStore(workspace, (s) => (s.activeId && s.channels[s.activeId]?.kind !== "dm" ? s.activeId : null));
  const [dialog, setDialog] = useState<"create" | "settings" | "manager" | null>(null);
  const settingsFor = dialog === "settings" ? active : null;
  return (
    <>
      <MenuButton
        className="qm-section-menu"
        data-testid="section-menu"
        data-section="channels"
        aria-label={T.label}
        items={[
          { label: T.create, run: () => setDialog("create"), shown: canCreate },
          { label: T.settings, run: () => setDialog("settings"), shown: !!active },
          { label: T.manager, run: () => setDialog("manager") },
        ]}
      >
        ⋯
      </MenuButton>
      {dialog === "create" && <CreateChannel onClose={() => setDialog(null)} />}
      {dialog === "manager" && <ChannelManager onClose={() => setDialog(null)} />}
      {settingsFor && <ChannelSettings channelId={settingsFor} onClose={() => setDialog(null)} />}
    </>
  );
}
