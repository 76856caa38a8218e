// The pop-up menus of the people views: one for a person, one for a unit of the chart, each
// opened by its button or a right-click, and the dialogs they lead to (moving a person to
// another unit, inviting him into the open channel, an event with him).
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { errorText, isCommandError } from "../contract/errors";
import { has } from "../model/permissions";
import type { Channel, Member, OrgUnit } from "../model/types";
import { showToast } from "../store/toast";
import { createStore, useStore } from "../store/store";
import { forSession, myPermissions, openDm, permissionsIn, workspace } from "../store/workspace";
import { Menu, type MenuItem } from "../ui/Menu";
import { searchByAuthor } from "../store/search";
import { dmWith } from "../model/channels";
import { openAdmin, openProfile, ADMIN_MODAL } from "../store/nav";
import { holds } from "../model/gates";
import { buildChart } from "../model/chart";
import { inviteAll } from "../data/channels";
import { placeInUnit } from "../data/people";
import { copied, invitable, personActions, unitActions, type PersonAction } from "./menus";
import { MENU_TEXTS as T, PERSON_LABELS, UNIT_LABELS } from "./texts";
import { FormDialog, type FormDialogProps } from "./FormDialog";
import { openMyDialog } from "./myDialogs";
import type { EventDraft } from "../model/calendar";
import { Slot, useFrameAction, type CreateWhat } from "../store/slots";
import { unitPath } from "../model/org";
import { copy } from "./ProfileView";
import "./menus.css";
import { INVITE } from "../ui/texts";

/** An open administration dialog gives way to whatever a menu item opens. */
function leaveAdmin(): void {
  const modal = workspace.get().modal as { kind?: string } | null;
  if (modal?.kind === ADMIN_MODAL) workspace.set({ modal: null });
}

export const failed = (e: unknown) => showToast({ text: errorText(e) });

/** A new one-hour event with the person, from the next full hour. */
function eventWith(userId: string): EventDraft {
  const start = new Date();
  start.setHours(start.getHours() + 1, 0, 0, 0);
  const end = new Date(start.getTime() + 3_600_000);
  return {
    title: "",
    start: start.toISOString(),
    end: end.toISOString(),
    all_day: false,
    location: "",
    attendees: [userId],
  };
}

/** Which row's menu is open: one at a time across the people views. */
const openMenu = createStore<{ key: string | null }>({ key: null });

/**
 * A menu shown below its row, from the row's menu button or a right-click on the row; it
 * closes on Escape or a press outside the row.
 */
export function useRowMenu(key: string) {
  const open = useStore(openMenu, (s) => s.key === key);
  const row = useRef<HTMLElement | null>(null);
  const close = () => openMenu.set({ key: null });
  useEffect(() => {
    if (!open) return;
    const outside = (e: Event) => {
      if (!row.current?.contains(e.target as Node)) openMenu.set({ key: null });
    };
    const escape = (e: KeyboardEvent) => e.key === "Escape" && openMenu.set({ key: null });
    document.addEventListener("pointerdown", outside);
    document.addEventListener("keydown", escape);
    return () => {
      document.removeEventListener("pointerdown", outside);
      document.removeEventListener("keydown", escape);
    };
  }, [open]);
  return {
    open,
    row,
    close,
    toggle: () => openMenu.set({ key: open ? null : key }),
    onContextMenu: (e: React.MouseEvent) => {
      e.preventDefault();
      e.stopPropagation();
      openMenu.set({ key });
    },
  };
}

function MenuToggle({ label, open, onClick }: { label: string; open: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      className="secondary qm-menu-toggle"
      aria-label={label}
      aria-haspopup="menu"
      aria-expanded={open}
      onClick={(e) => {
        e.stopPropagation();
        onClick();
      }}
    >
      ⋯
    </button>
  );
}

/** The person menu's button and, when open, the menu with the dialogs it leads to. */
function PersonMenu({ person, menu }: { person: Member; menu: ReturnType<typeof useRowMenu> }) {
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const perms = useStore(workspace, myPermissions);
  const dm = useStore(workspace, (s) => dmWith(s.channels, person.user.id));
  const channel = useStore(workspace, (s) => (s.activeId ? s.channels[s.activeId] : undefined));
  const members = useStore(workspace, (s) => (s.activeId ? s.channelMembers[s.activeId] : undefined));
  const units = useStore(workspace, (s) => s.orgUnits);
  const [dialog, setDialog] = useState<"move" | "invite" | null>(null);
  const [event, setEvent] = useState<EventDraft | null>(null);
  const joinVoice = useFrameAction("joinVoice");
  const actions = personActions({
    person,
    meId,
    dm: { exists: !!dm, connect: !!dm && has(permissionsIn(dm), "CONNECT") },
    startDms: has(perms, "START_DMS"),
    invite: invitable(channel, person, { members, manageChannels: holds(perms, "MANAGE_CHANNELS"), units }),
    manageOrg: holds(perms, "MANAGE_ORG"),
    manageUsers: holds(perms, "MANAGE_USERS"),
  });
  const run = (a: PersonAction) => () => {
    leaveAdmin();
    const text = copied(person, a);
    if (text !== null) copy(PERSON_LABELS[a], text);
    else if (a === "profile") openProfile(person.user.id);
    else if (a === "dm" || a === "dmSelf") openDm(person.user.id).catch(failed);
    else if (a === "voice")
      void openDm(person.user.id)
        .then((ch) => joinVoice(ch.id))
        .catch(failed);
    else if (a === "searchAuthor") searchByAuthor(person.user.id);
    else if (a === "editProfile") openMyDialog("profile");
    else if (a === "setStatus") openMyDialog("status");
    else if (a === "event") setEvent(eventWith(person.user.id));
    else if (a === "move" || a === "invite") setDialog(a);
    else if (a === "manage") openAdmin("members", person.user.id);
  };
  const items: MenuItem[] = [
    { label: person.user.display_name + " · @" + person.user.username },
    ...actions.map((a) => ({ label: PERSON_LABELS[a], run: run(a) })),
  ];
  return (
    <>
      <MenuToggle label={T.personMenu} open={menu.open} onClick={menu.toggle} />
      {menu.open && <Menu className="qm-menu qm-menu-below" onClose={menu.close} items={items} />}
      {dialog === "move" && <UnitMoveDialog person={person} onClose={() => setDialog(null)} />}
      {dialog === "invite" && channel && (
        <InviteDialog person={person} channel={channel} onClose={() => setDialog(null)} />
      )}
      {event && (
        <Slot
          name="eventForm"
          props={{
            draft: event,
            onClose: () => setEvent(null),
            onError: (e) => {
              setEvent(null);
              failed(e);
            },
            onNoCalendar: () => {
              setEvent(null);
              showToast({ text: T.noCalendar });
            },
          }}
        />
      )}
    </>
  );
}

/**
 * A person's row in a people view, with its menu: a list item, or a block inside one. With
 * `pressOpens` a press on the row outside its buttons and links opens the person's profile,
 * or for "conversation" the direct message when there is one or the user may start one.
 */
export function PersonRow({
  person,
  testId,
  block,
  pressOpens,
  unitId = null,
  children,
}: {
  person: Member;
  testId: string;
  block?: boolean;
  pressOpens?: "profile" | "conversation";
  /** The chart's unit the row is shown under, for the profile's way back. */
  unitId?: string | null;
  children: ReactNode;
}) {
  const menu = useRowMenu(testId + ":" + person.user.id);
  const reachable = useStore(
    workspace,
    (s) => !!dmWith(s.channels, person.user.id) || has(myPermissions(s), "START_DMS"),
  );
  const Row = block ? "div" : "li";
  const press = (e: React.MouseEvent<HTMLElement>) => {
    const at = e.target as Element;
    // presses inside the row's menu and the dialogs it opens, or from anything drawn elsewhere
    // in the page through the row, are not presses on the row
    if (!e.currentTarget.contains(at) || at.closest("button, a, [role=menu], [role=dialog]")) return;
    if (pressOpens === "conversation" && reachable) openDm(person.user.id).catch(failed);
    else openProfile(person.user.id, unitId);
  };
  return (
    <Row
      ref={(el: HTMLElement | null) => {
        menu.row.current = el;
      }}
      className="qm-person"
      data-testid={testId}
      data-user-id={person.user.id}
      onContextMenu={menu.onContextMenu}
      onClick={pressOpens ? press : undefined}
    >
      {children}
      <PersonMenu person={person} menu={menu} />
    </Row>
  );
}

/** Whether the user may make channels of the unit: its leader, or a channel manager. */
function useCreatesUnitChannels(u: OrgUnit): boolean {
  return useStore(
    workspace,
    (s) => (!!u.leader_id && s.me?.user.id === u.leader_id) || holds(myPermissions(s), "MANAGE_CHANNELS"),
  );
}

/** The unit menu's button and, when open, the menu. */
export function UnitMenu(props: {
  unit: OrgUnit;
  count: number;
  expanded: boolean;
  toggle: () => void;
  exportUnit: () => void;
  menu: ReturnType<typeof useRowMenu>;
}) {
  const { unit: u, menu } = props;
  const units = useStore(workspace, (s) => s.orgUnits);
  const manageOrg = useStore(workspace, (s) => holds(myPermissions(s), "MANAGE_ORG"));
  const createsChannels = useCreatesUnitChannels(u);
  const [create, setCreate] = useState<CreateWhat | null>(null);
  const knownParent = units.some((x) => x.id === u.parent_id);
  const leader = useStore(workspace, (s) => (u.leader_id ? s.members[u.leader_id] : undefined));
  const labelOf = (a: ReturnType<typeof unitActions>[number]) =>
    a === "toggle" ? (props.expanded ? T.collapse : T.expand) : UNIT_LABELS[a];
  const runOf = (a: ReturnType<typeof unitActions>[number]) => () => {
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
      <MenuToggle label={T.unitMenu} open={menu.open} onClick={menu.toggle} />
      {menu.open && <Menu className="qm-menu qm-menu-below" onClose={menu.close} items={items} />}
      {create && <Slot name="createChannel" props={{ what: create, onClose: () => setCreate(null) }} />}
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
      <button
        type="button"
        className="qm-unit-add"
        aria-label={label}
        title={label}
        onClick={() => setCreate({ kind: "text", variant: hasChannel ? "unit" : "group", unitId: u.id })}
      >
        +
      </button>
      {create && <Slot name="createChannel" props={{ what: create, onClose: () => setCreate(null) }} />}
    </>
  );
}

/** Every unit by its path, in the chart's order. */
function unitChoices(units: readonly OrgUnit[]): { id: string; path: string }[] {
  const chart = buildChart(units, [], null);
  const out: { id: string; path: string }[] = [];
  const seen = new Set<string>();
  const walk = (parent: string | null) => {
    for (const u of chart.children.get(parent) ?? []) {
      if (seen.has(u.id)) continue;
      seen.add(u.id);
      out.push({ id: u.id, path: unitPath(chart.units, u.id) });
      walk(u.id);
    }
  };
  walk(null);
  return out;
}

function refusal(e: unknown): string {
  const m = isCommandError(e) ? e.message : "";
  return m.startsWith("missing permission") ? T.cannotMove : errorText(e);
}

/** A form dialog about one person, named at its top; its request is dropped with the session. */
function PersonDialog({
  person: p,
  run,
  children,
  ...frame
}: Omit<FormDialogProps, "run"> & { person: Member; run: () => Promise<unknown> }) {
  return (
    <FormDialog {...frame} run={() => forSession(run())}>
      <p>
        {p.user.display_name} <span className="qm-hint">@{p.user.username}</span>
      </p>
      {children}
    </FormDialog>
  );
}

function UnitMoveDialog({ person, onClose }: { person: Member; onClose: () => void }) {
  const units = useStore(workspace, (s) => s.orgUnits);
  const choices = useMemo(() => unitChoices(units), [units]);
  const current = person.profile.org_unit_id && units.some((u) => u.id === person.profile.org_unit_id);
  const [target, setTarget] = useState(current ? person.profile.org_unit_id! : "");
  const move = async () => {
    await placeInUnit(person.user.id, target || null);
    showToast({ text: T.moved(person.user.display_name) });
  };
  return (
    <PersonDialog title={T.moveTitle} person={person} running={T.saving} run={move} failure={refusal} onClose={onClose}>
      <p className="qm-hint">
        {T.current}
        {current ? unitPath(units, person.profile.org_unit_id) : T.noUnit}
      </p>
      <label>
        {T.newUnit}
        <select value={target} onChange={(e) => setTarget(e.currentTarget.value)}>
          {choices.map((c) => (
            <option key={c.id} value={c.id}>
              {c.path}
            </option>
          ))}
          <option value="">{T.noUnit}</option>
        </select>
      </label>
      <p className="qm-hint">{T.moveNote}</p>
    </PersonDialog>
  );
}

/** Adds one person to the open channel. */
function InviteDialog({ person, channel, onClose }: { person: Member; channel: Channel; onClose: () => void }) {
  return (
    <PersonDialog
      title={INVITE.title(channel.name)}
      person={person}
      action={INVITE.add}
      run={() => inviteAll(channel.id, [person.user.id])}
      onClose={onClose}
    >
      {channel.is_private && <p className="qm-hint">{INVITE.privateNote}</p>}
    </PersonDialog>
  );
}
