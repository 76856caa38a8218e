// What a person's menu offers the user and what each item does: most go elsewhere (the
// profile, the conversation, the search, the administration), a few open the menu's own
// dialogs or the event form.
import { useState } from "react";
import { has } from "../model/permissions";
import type { Member } from "../model/types";
import type { EventDraft } from "../model/calendar";
import { dmWith } from "../model/channels";
import { holds } from "../model/gates";
import { useStore } from "../store/store";
import { myPermissions, openDm, permissionsIn, workspace } from "../store/workspace";
import { searchByAuthor } from "../store/search";
import { openAdmin, openProfile } from "../store/nav";
import { useFrameAction } from "../store/slots";
import type { MenuItem } from "../ui/Menu";
import { copied, invitable, personActions, type PersonAction } from "./menus";
import { openMyDialog } from "./myDialogs";
import { copy } from "./ProfileView";
import { failed, leaveAdmin } from "./rowMenu";
import { PERSON_LABELS } from "./texts";

/** A new one-hour event with the person, from the next full hour. */
export function eventWith(userId: string, now: Date): EventDraft {
  const start = new Date(now);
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

/** The dialogs of a person's menu that it shows itself. */
export type PersonDialogKind = "move" | "invite";

export function usePersonMenu(person: Member) {
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const perms = useStore(workspace, myPermissions);
  const dm = useStore(workspace, (s) => dmWith(s.channels, person.user.id));
  const channel = useStore(workspace, (s) => (s.activeId ? s.channels[s.activeId] : undefined));
  const members = useStore(workspace, (s) => (s.activeId ? s.channelMembers[s.activeId] : undefined));
  const units = useStore(workspace, (s) => s.orgUnits);
  const [dialog, setDialog] = useState<PersonDialogKind | null>(null);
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
  const id = person.user.id;
  const run = (a: PersonAction) => () => {
    leaveAdmin();
    const text = copied(person, a);
    if (text !== null) copy(PERSON_LABELS[a], text);
    else if (a === "profile") openProfile(id);
    else if (a === "dm" || a === "dmSelf") openDm(id).catch(failed);
    else if (a === "voice")
      void openDm(id)
        .then((ch) => joinVoice(ch.id))
        .catch(failed);
    else if (a === "searchAuthor") searchByAuthor(id);
    else if (a === "editProfile") openMyDialog("profile");
    else if (a === "setStatus") openMyDialog("status");
    else if (a === "event") setEvent(eventWith(id, new Date()));
    else if (a === "move" || a === "invite") setDialog(a);
    else if (a === "manage") openAdmin("members", id);
  };
  const items: MenuItem[] = [
    { label: person.user.display_name + " · @" + person.user.username },
    ...actions.map((a) => ({ label: PERSON_LABELS[a], run: run(a) })),
  ];
  return {
    items,
    /** the open channel, which the invitation is into */
    channel,
    dialog,
    closeDialog: () => setDialog(null),
    event,
    closeEvent: () => setEvent(null),
  };
}
