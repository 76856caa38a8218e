import { useState } from "react";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { ChannelSettings } from "./ChannelSettings";
import { tabsFor } from "../store/settingsTabs";
import type { CreateWhat } from "../store/slots";
import { CreateChannel } from "./CreateChannel";
import { ChannelManager } from "./ChannelManager";
import { MENU as T } from "./texts";
import { MenuDropButton, type MenuItem } from "../ui/Menu";
import { channelsMenu, type ChannelsItem } from "./menus";
import { openView } from "../store/nav";
import { CreateNamed } from "./NameDialog";
import { SIDE_MENU } from "./texts";

/**
 * The menu of the sidebar's channel folder: creating a channel or a department group, the open
 * channel's settings, the directory, the channel manager, a section of the user's own and a category for everyone.
 */
export function ChannelsMenu() {
  const perms = useStore(workspace, (s) => myPermissions(s));
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const units = useStore(workspace, (s) => s.orgUnits);
  const active = useStore(workspace, (s) => (s.activeId && s.channels[s.activeId]?.kind !== "dm" ? s.activeId : null));
  const configurable = useStore(workspace, (s) => tabsFor(s, active ? s.channels[active] : undefined).length > 0);
  const [dialog, setDialog] = useState<"settings" | "manager" | "section" | "category" | null>(null);
  const [create, setCreate] = useState<CreateWhat | null>(null);
  const close = () => setDialog(null);
  const settingsFor = dialog === "settings" ? active : null;
  const actions: Record<ChannelsItem, MenuItem> = {
    create: { label: T.create, run: () => setCreate({ kind: "text" }) },
    createGroup: { label: T.createGroup, run: () => setCreate({ kind: "text", variant: "group" }) },
    settings: { label: T.settings, run: () => setDialog("settings") },
    browse: { label: SIDE_MENU.browse, run: () => openView("browse") },
    manager: { label: T.manager, run: () => setDialog("manager") },
    newSection: { label: SIDE_MENU.newSection, run: () => setDialog("section") },
    newCategory: { label: SIDE_MENU.newCategoryForAll, run: () => setDialog("category") },
  };
  return (
    <>
      <MenuDropButton
        className="qm-section-menu"
        data-testid="section-menu"
        data-section="channels"
        aria-label={T.label}
        items={channelsMenu({ perms, meId, units }, configurable).map((k) => actions[k])}
      >
        ⋯
      </MenuDropButton>
      {create && <CreateChannel what={create} onClose={() => setCreate(null)} />}
      {dialog === "manager" && <ChannelManager onClose={() => setDialog(null)} />}
      {settingsFor && <ChannelSettings channelId={settingsFor} onClose={() => setDialog(null)} />}
      {(dialog === "section" || dialog === "category") && <CreateNamed what={dialog} onClose={close} />}
    </>
  );
}
