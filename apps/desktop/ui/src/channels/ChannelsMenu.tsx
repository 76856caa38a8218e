import { useState } from "react";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { hasAny } from "../model/permissions";
import { ChannelSettings } from "./ChannelSettings";
import { tabsFor } from "./settingsTabs";
import { CreateChannel } from "./CreateChannel";
import { ChannelManager } from "./ChannelManager";
import { MENU as T } from "./texts";
import { MenuButton } from "../work/Menu";
import { openView } from "../workspace/views";
import { CreateNamed, useManager } from "../workspace/SectionMenus";
import { SIDE_MENU } from "../workspace/texts";

/**
 * The menu of the sidebar's channel folder: creating a channel, the open channel's settings,
 * the directory, the channel manager, a section of the user's own and a category for everyone.
 */
export function ChannelsMenu() {
  const canCreate = useStore(workspace, (s) =>
    hasAny(myPermissions(s), ["CREATE_CHANNELS", "CREATE_PRIVATE_CHANNELS", "ADMINISTRATOR"]),
  );
  const active = useStore(workspace, (s) => (s.activeId && s.channels[s.activeId]?.kind !== "dm" ? s.activeId : null));
  const configurable = useStore(workspace, (s) => tabsFor(s, active ? s.channels[active] : undefined).length > 0);
  const manager = useManager();
  const [dialog, setDialog] = useState<"create" | "settings" | "manager" | "section" | "category" | null>(null);
  const close = () => setDialog(null);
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
          { label: T.settings, run: () => setDialog("settings"), shown: configurable },
          { label: SIDE_MENU.browse, run: () => openView("browse") },
          { label: T.manager, run: () => setDialog("manager") },
          { label: SIDE_MENU.newSection, run: () => setDialog("section") },
          { label: SIDE_MENU.newCategoryForAll, run: () => setDialog("category"), shown: manager },
        ]}
      >
        ⋯
      </MenuButton>
      {dialog === "create" && <CreateChannel onClose={() => setDialog(null)} />}
      {dialog === "manager" && <ChannelManager onClose={() => setDialog(null)} />}
      {settingsFor && <ChannelSettings channelId={settingsFor} onClose={() => setDialog(null)} />}
      {(dialog === "section" || dialog === "category") && <CreateNamed what={dialog} onClose={close} />}
    </>
  );
}
