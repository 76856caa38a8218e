// The employment records of the workspace's members, as the administration screens read them.
import type { Employment } from "./employment";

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
