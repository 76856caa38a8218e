// What the person and unit menus of the people views offer, by who is looking and what he
// may do. The menus only shape the interface; the server checks every request it causes.
import { has, toPermissions } from "../model/permissions";
import type { Channel, Member, OrgUnit } from "../model/types";
import { unitAndBelow, unitPath } from "../model/org";
import { buildChart } from "../model/chart";

export type PersonAction =
  | "profile"
  | "editProfile"
  | "setStatus"
  | "dmSelf"
  | "dm"
  | "voice"
  | "event"
  | "invite"
  | "searchAuthor"
  | "copyName"
  | "copyUsername"
  | "copyEmail"
  | "copyPhone"
  | "copyMobile"
  | "move"
  | "manage";

export interface PersonMenuInput {
  person: Member;
  meId: string | null;
  /** whether a direct message with the person exists, and whether it lets the user connect */
  dm: { exists: boolean; connect: boolean };
  startDms: boolean;
  /** whether the open channel can take the person (see `invitable`) */
  invite: boolean;
  manageOrg: boolean;
  manageUsers: boolean;
}

const present = (v: string | null | undefined) => typeof v === "string" && v.trim() !== "";

/** The person menu's items in their order. */
export function personActions(i: PersonMenuInput): PersonAction[] {
  const { person: p } = i;
  const self = p.user.id === i.meId;
  const reach = i.dm.exists || i.startDms;
  const out: PersonAction[] = ["profile"];
  if (self) out.push("editProfile", "setStatus", "dmSelf");
  else {
    if (reach) out.push("dm");
    // a new conversation starts with every right; an existing one says whether voice is allowed
    if (reach && (!i.dm.exists || i.dm.connect)) out.push("voice");
    // whether a calendar can take the event is known once the calendars are read
    out.push("event");
    if (i.invite) out.push("invite");
  }
  out.push("searchAuthor");
  out.push("copyName", "copyUsername");
  if (present(p.profile.email)) out.push("copyEmail");
  if (present(p.profile.phone)) out.push("copyPhone");
  if (present(p.profile.mobile)) out.push("copyMobile");
  if (i.manageOrg) out.push("move");
  if (i.manageUsers) out.push("manage");
  return out;
}

/**
 * Whether the user may invite the person into the open channel: a text channel he belongs to
 * and may write in, the person not known as a member, and for a unit channel either a channel
 * manager inviting or a person of the unit or one below it.
 */
export function invitable(
  ch: Channel | undefined,
  person: Member,
  o: { members: readonly string[] | undefined; manageChannels: boolean; units: readonly OrgUnit[] },
): boolean {
  if (!ch || ch.kind !== "text" || !ch.membership) return false;
  if (!has(toPermissions(ch.my_permissions), "SEND_MESSAGES")) return false;
  if (o.members?.includes(person.user.id)) return false;
  if (!ch.org_unit_id || o.manageChannels) return true;
  const unit = person.profile.org_unit_id;
  return !!unit && unitAndBelow(o.units, ch.org_unit_id).has(unit);
}

/** The text each copy item puts on the clipboard. */
export function copied(p: Member, a: PersonAction): string | null {
  const v: Partial<Record<PersonAction, string | null | undefined>> = {
    copyName: p.user.display_name,
    copyUsername: p.user.username,
    copyEmail: p.profile.email,
    copyPhone: p.profile.phone,
    copyMobile: p.profile.mobile,
  };
  return v[a] ?? null;
}

export type UnitAction =
  | "toggle"
  | "leaderProfile"
  | "createChat"
  | "createVoice"
  | "export"
  | "copyName"
  | "copyPath"
  | "manage"
  | "addChild"
  | "rename"
  | "remove";

/**
 * The unit menu's items in their order; `leader` says whether the unit's leader is a known
 * member, `createsChannels` whether the user may make the unit's channels (its leader, or a
 * channel manager).
 */
export function unitActions(
  u: OrgUnit,
  knownParent: boolean,
  manageOrg: boolean,
  leader: boolean,
  createsChannels = false,
): UnitAction[] {
  const out: UnitAction[] = ["toggle"];
  if (leader) out.push("leaderProfile");
  if (createsChannels) out.push("createChat", "createVoice");
  out.push("export", "copyName");
  if (u.parent_id && knownParent) out.push("copyPath");
  if (manageOrg) out.push("manage", "addChild", "rename", "remove");
  return out;
}

/** Every unit by its path, in the chart's order: where a person can be moved to. */
export function unitChoices(units: readonly OrgUnit[]): { id: string; path: string }[] {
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
