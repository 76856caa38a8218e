// A member's employment record and the state changes a manager may make to it.
import type { Employment } from "../data/admin";
import { nextDay } from "../model/hireDate";

export type { Employment };

export type EmploymentState = "재직" | "계정 정지" | "퇴사";
export type EmploymentChoice = "active" | "suspended" | "resigned" | "rehired";

export function employmentState(e: Employment): EmploymentState {
  if (e.resignation_date) return "퇴사";
  return e.is_disabled ? "계정 정지" : "재직";
}

/** The choices offered for a record, with their labels. */
export function employmentChoices(e: Employment): { key: EmploymentChoice; label: string }[] {
  const resigned = !!e.resignation_date;
  const out: { key: EmploymentChoice; label: string }[] = [
    { key: "active", label: resigned ? "퇴사 취소 (재직)" : "재직" },
  ];
  if (!resigned) out.push({ key: "suspended", label: "계정 정지" });
  out.push({ key: "resigned", label: "퇴사" });
  if (resigned) out.push({ key: "rehired", label: "재입사" });
  return out;
}

export function currentChoice(e: Employment): EmploymentChoice {
  return e.resignation_date ? "resigned" : e.is_disabled ? "suspended" : "active";
}

/** What the button says for a change from the current record to a choice. */
export function employmentAction(e: Employment, choice: EmploymentChoice): string {
  const cur = currentChoice(e);
  if (choice === cur) return "인사정보 저장";
  if (choice === "active") return e.resignation_date ? "퇴사 취소" : "계정 활성화";
  if (choice === "rehired") return "재입사 처리";
  if (choice === "resigned") return "퇴사 처리";
  return "계정 정지";
}

export const RESIGN_RANGE = "퇴사일은 입사일 당일부터 오늘까지 입력하세요.";
export const REHIRE_RANGE = "재입사일은 이전 퇴사일 다음 날부터 오늘까지 입력하세요.";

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
