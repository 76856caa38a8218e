// The members of the workspace as the administration screens list them.
import type { Member } from "../model/types";
import type { Employment } from "./employment";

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
    name: m.user.display_name || m.user.username || "삭제된 사용자",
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

type Obj = Record<string, unknown>;

export function readEmployment(v: unknown): Employment[] {
  return (Array.isArray(v) ? v : [])
    .filter((x): x is Obj => !!x && typeof x === "object" && typeof (x as Obj).id === "string")
    .map((x) => ({
      id: x.id as string,
      hire_date: typeof x.hire_date === "string" && x.hire_date ? x.hire_date : null,
      resignation_date: typeof x.resignation_date === "string" && x.resignation_date ? x.resignation_date : null,
      is_disabled: x.is_disabled === true,
    }));
}
