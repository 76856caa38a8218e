// The members of the workspace as lists of people show them: administration and the approval
// line's pickers.
import { PERSON } from "./texts";
import type { Member } from "./types";

export interface Person {
  id: string;
  name: string;
  username: string;
  department: string;
  unitId: string | null;
  grade: string;
  title: string;
  phone: string;
  mobile: string;
  email: string;
  disabled: boolean;
  bot: boolean;
  roleIds: string[];
}

export function person(m: Member): Person {
  const p = m.profile;
  return {
    id: m.user.id,
    name: m.user.display_name || m.user.username || PERSON.deleted,
    username: m.user.username,
    department: p.department ?? "",
    unitId: p.org_unit_id ?? null,
    grade: p.job_grade ?? "",
    title: p.title ?? "",
    phone: p.phone ?? "",
    mobile: p.mobile ?? "",
    email: p.email ?? "",
    disabled: m.is_disabled,
    bot: m.user.is_bot,
    roleIds: m.role_ids,
  };
}

export function people(members: Record<string, Member>): Person[] {
  return Object.values(members)
    .filter((m) => !!m.user.id)
    .map(person)
    .sort((a, b) => a.name.localeCompare(b.name, "ko"));
}
