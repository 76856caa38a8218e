// The chart's unit rows: their menu and, for those who may make the unit's channels, their add
// button.
import { useState } from "react";
import type { OrgUnit } from "../model/types";
import { holds } from "../model/gates";
import { unitPath } from "../model/org";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { openAdmin, openProfile } from "../store/nav";
import { Slot, type CreateWhat } from "../store/slots";
import { IconButton } from "../ui/Button";
import type { MenuItem } from "../ui/Menu";
import { unitActions, type UnitAction } from "./menus";
import { copy } from "./ProfileView";
import { leaveAdmin, type RowMenu } from "./rowMenu";
import { RowMenuButton } from "./RowMenuButton";
import { MENU_TEXTS as T, UNIT_LABELS } from "./texts";

/** Whether the user may make channels of the unit: its leader, or a channel manager. */
function useCreatesUnitChannels(u: OrgUnit): boolean {
  return useStore(
    workspace,
    (s) => (!!u.leader_id && s.me?.user.id === u.leader_id) || holds(myPermissions(s), "MANAGE_CHANNELS"),
  );
}

/** The creation dialog of a unit's channel, shown while `what` is set. */
function CreateSlot({ what, onClose }: { what: CreateWhat | null; onClose: () => void }) {
  return what && <Slot name="createChannel" props={{ what, onClose }} />;
}

/** The unit menu's button and, when open, the menu. */
export function UnitMenu(props: {
  unit: OrgUnit;
  count: number;
  expanded: boolean;
  toggle: () => void;
  exportUnit: () => void;
  menu: RowMenu;
}) {
  const { unit: u, menu } = props;
  const units = useStore(workspace, (s) => s.orgUnits);
  const manageOrg = useStore(workspace, (s) => holds(myPermissions(s), "MANAGE_ORG"));
  const createsChannels = useCreatesUnitChannels(u);
  const [create, setCreate] = useState<CreateWhat | null>(null);
  const knownParent = units.some((x) => x.id === u.parent_id);
  const leader = useStore(workspace, (s) => (u.leader_id ? s.members[u.leader_id] : undefined));
  const labelOf = (a: UnitAction) => (a === "toggle" ? (props.expanded ? T.collapse : T.expand) : UNIT_LABELS[a]);
  const runOf = (a: UnitAction) => () => {
    leaveAdmin();
    if (a === "toggle") props.toggle();
    else if (a === "export") props.exportUnit();
    else if (a === "leaderProfile" && leader) openProfile(leader.user.id);
    else if (a === "createChat" || a === "createVoice")
      setCreate({ kind: a === "createChat" ? "text" : "voice", variant: "unit", unitId: u.id });
    else if (a === "copyName") copy(UNIT_LABELS[a], u.name);
    else if (a === "copyPath") copy(UNIT_LABELS[a], unitPath(units, u.id));
    else openAdmin("org", u.id);
  };
  const items: MenuItem[] = [
    { label: T.unitHeading(u.name, props.count) },
    ...unitActions(u, knownParent, manageOrg, !!leader, createsChannels).map((a) => ({
      label: labelOf(a),
      run: runOf(a),
    })),
  ];
  return (
    <>
      <RowMenuButton label={T.unitMenu} menu={menu} items={items} />
      <CreateSlot what={create} onClose={() => setCreate(null)} />
    </>
  );
}

/**
 * The add button of a unit's row, for those who may make its channels: the department group
 * while the unit has no channel, another channel of the group afterwards.
 */
export function UnitAddButton({ unit: u }: { unit: OrgUnit }) {
  const createsChannels = useCreatesUnitChannels(u);
  const hasChannel = useStore(workspace, (s) => Object.values(s.channels).some((c) => c.org_unit_id === u.id));
  const [create, setCreate] = useState<CreateWhat | null>(null);
  if (!createsChannels) return null;
  const label = hasChannel ? T.addToGroup(u.name) : T.newGroup(u.name);
  return (
    <>
      <IconButton
        className="qm-unit-add"
        label={label}
        onClick={() => setCreate({ kind: "text", variant: hasChannel ? "unit" : "group", unitId: u.id })}
      >
        +
      </IconButton>
      <CreateSlot what={create} onClose={() => setCreate(null)} />
    </>
  );
}
