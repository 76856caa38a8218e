// A member's employment record and the state changes a manager may make to it.
import type { Employment } from "../data/admin";
import { nextDay } from "../model/hireDate";
import { EMPLOYMENT } from "./texts";

export type { Employment };

export type EmploymentState = (typeof EMPLOYMENT.states)[keyof typeof EMPLOYMENT.states];
const S = EMPLOYMENT.states;
const A = EMPLOYMENT.actions;
export type EmploymentChoice = "active" | "suspended" | "resigned" | "rehired";

export function employmentState(e: Employment): EmploymentState {
  if (e.resignation_date) return S.resigned;
  return e.is_disabled ? S.suspended : S.active;
}

/** The choices offered for a record, with their labels. */
export function employmentChoices(e: Employment): { key: EmploymentChoice; label: string }[] {
  const resigned = !!e.resignation_date;
  const out: { key: EmploymentChoice; label: string }[] = [
    { key: "active", label: resigned ? EMPLOYMENT.choices.undoResignation : EMPLOYMENT.choices.active },
  ];
  if (!resigned) out.push({ key: "suspended", label: EMPLOYMENT.choices.suspended });
  out.push({ key: "resigned", label: EMPLOYMENT.choices.resigned });
  if (resigned) out.push({ key: "rehired", label: EMPLOYMENT.choices.rehired });
  return out;
}

export function currentChoice(e: Employment): EmploymentChoice {
  return e.resignation_date ? "resigned" : e.is_disabled ? "suspended" : "active";
}

/** What the button says for a change from the current record to a choice. */
export function employmentAction(e: Employment, choice: EmploymentChoice): string {
  const cur = currentChoice(e);
  if (choice === cur) return A.keep;
  if (choice === "active") return e.resignation_date ? A.undoResignation : A.activate;
  if (choice === "rehired") return A.rehire;
  if (choice === "resigned") return A.resign;
  return A.suspend;
}

export const RESIGN_RANGE = EMPLOYMENT.resignRange;
export const REHIRE_RANGE = EMPLOYMENT.rehireRange;

/** Checks the dates of a change; null when they are acceptable. */
export function checkEmployment(
  e: Employment,
  choice: EmploymentChoice,
  dates: { hire: string; resignation: string },
  today: string,
): string | null {
  if (choice === "resigned" && currentChoice(e) !== "resigned") {
    const r = dates.resignation;
    if (!r || r > today || (dates.hire && r < dates.hire)) return RESIGN_RANGE;
  }
  if (choice === "rehired") {
    const h = dates.hire;
    if (!h || !e.resignation_date || h < nextDay(e.resignation_date) || h > today) return REHIRE_RANGE;
  }
  return null;
}

/** The PUT body of one member's employment change. */
export function employmentBody(
  e: Employment,
  choice: EmploymentChoice,
  dates: { hire: string; resignation: string },
): { previous: Employment; next: Record<string, unknown>; rehire: boolean } {
  const next: Record<string, unknown> = {
    id: e.id,
    hire_date: choice === "active" && e.resignation_date ? e.hire_date : dates.hire || null,
  };
  if (choice === "resigned") next.resignation_date = dates.resignation;
  next.is_disabled = choice === "resigned" || choice === "suspended";
  return { previous: e, next, rehire: choice === "rehired" };
}
