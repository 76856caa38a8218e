// A person's row in the people views and its pop-up menu, opened by its button or a
// right-click, with the dialogs and the event form the menu leads to.
import type { ReactNode } from "react";
import { has } from "../model/permissions";
import type { Member } from "../model/types";
import { dmWith } from "../model/channels";
import { showToast } from "../store/toast";
import { useStore } from "../store/store";
import { myPermissions, openDm, workspace } from "../store/workspace";
import { openProfile } from "../store/nav";
import { Slot } from "../store/slots";
import { InviteDialog, UnitMoveDialog } from "./PersonDialogs";
import { failed, useRowMenu, type RowMenu } from "./rowMenu";
import { RowMenuButton } from "./RowMenuButton";
import { usePersonMenu } from "./usePersonMenu";
import { MENU_TEXTS as T } from "./texts";

/** The person menu's button and, when open, the menu with the dialogs it leads to. */
function PersonMenu({ person, menu }: { person: Member; menu: RowMenu }) {
  const m = usePersonMenu(person);
  return (
    <>
      <RowMenuButton label={T.personMenu} menu={menu} items={m.items} />
      {m.dialog === "move" && <UnitMoveDialog person={person} onClose={m.closeDialog} />}
      {m.dialog === "invite" && m.channel && (
        <InviteDialog person={person} channel={m.channel} onClose={m.closeDialog} />
      )}
      {m.event && (
        <Slot
          name="eventForm"
          props={{
            draft: m.event,
            onClose: m.closeEvent,
            onError: (e) => {
              m.closeEvent();
              failed(e);
            },
            onNoCalendar: () => {
              m.closeEvent();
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
