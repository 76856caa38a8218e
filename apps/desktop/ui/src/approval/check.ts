// The checks a draft passes before it can be submitted, and those of the line designer and
// the form editor. Each returns the first refusal text, or null.
import type { ApprovalForm, FormField } from "./model";

export const MAX_PER_ROLE = 20;

export type Role = "approvers" | "executors" | "recipients";

export interface Line {
  approvers: readonly string[];
  executors: readonly string[];
  recipients: readonly string[];
}

export const LINE_REFUSALS = {
  fixed: "고정 결재자는 변경할 수 없습니다.",
  full: "역할별로 최대 20명까지 지정할 수 있습니다.",
  self: "본인은 시행자로만 지정할 수 있습니다.",
} as const;

/** Adds people to a role of a line; a person moved between roles leaves the first one. */
export function addToLine(
  line: Line,
  role: Role,
  people: readonly string[],
  opts: { me: string; fixed?: boolean; approversOnly?: boolean; at?: number },
): { line: Line } | { error: string } {
  if (role === "approvers" && opts.fixed) return { error: LINE_REFUSALS.fixed };
  if (!opts.approversOnly && role !== "executors" && people.includes(opts.me)) return { error: LINE_REFUSALS.self };
  const roles: Role[] = ["approvers", "executors", "recipients"];
  const next = Object.fromEntries(
    roles.map((r) => [r, r === role ? [...line[r]] : line[r].filter((p) => !people.includes(p))]),
  ) as Record<Role, string[]>;
  if (opts.fixed) next.approvers = [...line.approvers];
  const target = next[role].filter((p) => !people.includes(p));
  const at = Math.min(opts.at ?? target.length, target.length);
  target.splice(at, 0, ...people);
  if (target.length > MAX_PER_ROLE) return { error: LINE_REFUSALS.full };
  next[role] = target;
  return { line: next };
}

export interface Person {
  id: string;
  disabled: boolean;
  bot: boolean;
}

/** Whether every person of the line may be put there. */
export function lineValid(line: Line, me: string, people: ReadonlyMap<string, Person>): boolean {
  if (line.approvers.includes(me) || line.recipients.includes(me)) return false;
  return [...line.approvers, ...line.executors, ...line.recipients].every((id) => {
    const p = people.get(id);
    return !!p && !p.disabled && !p.bot;
  });
}

export interface Draft {
  form: ApprovalForm;
  title: string;
  body: string;
  line: Line;
  /** the first row's value per field label, and each further row's row-field values */
  rows: Record<string, string>[];
  totalLabel: string | null;
  routeRoles: number;
  receipts: { loading: boolean; complete: boolean } | null;
  evidence: { required: boolean; error: string | null; present: boolean };
  leave: { previewReady: boolean; deficit: boolean } | null;
}

export const TOTAL_REFUSAL = "총액은 1원 이상의 정수로 입력하세요.";

const filled = (v: string | undefined) => (v ?? "").trim() !== "";

/** Null when the draft may be submitted, else the reason. */
export function submissionRefusal(d: Draft, me: string, people: ReadonlyMap<string, Person>): string | null {
  if (!lineValid(d.line, me, people)) return "지정할 수 없는 직원이 포함되어 있습니다. 결재선을 확인하세요.";
  if (d.line.approvers.length === 0) return "결재자를 지정하세요.";
  if (d.routeRoles > 0 && d.line.approvers.length < d.routeRoles) return "결재자를 모두 지정하세요.";
  if ([d.line.approvers, d.line.executors, d.line.recipients].some((r) => r.length > MAX_PER_ROLE))
    return LINE_REFUSALS.full;
  if (!d.title.trim()) return "제목을 입력하세요.";
  if (!d.body.trim()) return "본문을 입력하세요.";
  if (d.receipts && (d.receipts.loading || !d.receipts.complete)) return "영수증 금액을 확인하세요.";
  if (d.totalLabel) {
    const v = (d.rows[0]?.[d.totalLabel] ?? "").trim();
    if (!/^\d+$/.test(v) || Number(v) < 1) return TOTAL_REFUSAL;
  }
  if (d.evidence.required && !d.evidence.present) return "증빙 파일을 첨부하세요";
  if (d.evidence.error) return d.evidence.error;
  const first = d.rows[0] ?? {};
  for (const f of d.form.fields) if (f.required && !filled(first[f.label])) return `${f.label}을(를) 입력하세요.`;
  const rowFields = d.form.fields.filter((f) => d.form.row_fields.includes(f.label));
  for (const row of d.rows.slice(1)) {
    if (!rowFields.some((f) => filled(row[f.label]))) return "추가한 행을 채우세요.";
    for (const f of rowFields) if (f.required && !filled(row[f.label])) return `${f.label}을(를) 입력하세요.`;
  }
  if (d.leave && (!d.leave.previewReady || d.leave.deficit)) return "휴가 일수를 확인하세요.";
  return null;
}

export const EVIDENCE_MAX = 4_194_304;

/** The evidence file's refusal, or null. */
export function evidenceError(file: { name: string; size: number }): string | null {
  if (!/\.(pdf|png|jpe?g)$/i.test(file.name)) return "PDF, PNG, JPG 파일만 첨부할 수 있습니다.";
  if (file.size === 0) return "빈 파일입니다. 다른 파일을 선택하세요.";
  if (file.size > EVIDENCE_MAX) return "4MB 이하의 파일로 교체하세요.";
  return null;
}

/** A copied form's name: the original cut to 56 characters, then " 복사본". */
export function copyName(name: string): string {
  return Array.from(name).slice(0, 56).join("") + " 복사본";
}

export const FIELD_ERRORS = {
  label: "항목 이름을 입력하세요.",
  duplicate: "항목 이름이 중복됩니다.",
  options: "서로 다른 선택지를 2~30개 입력하세요. 항목당 최대 80자입니다.",
} as const;

/** The options of a choice list, one per line, trimmed, empty ones dropped. */
export const optionLines = (text: string) =>
  text
    .split("\n")
    .map((s) => s.trim())
    .filter((s) => s !== "");

/** Per field of the form editor, its error or null. */
export function fieldErrors(fields: readonly Pick<FormField, "label" | "kind" | "options">[]): (string | null)[] {
  const labels = fields.map((f) => f.label.trim());
  return fields.map((f, i) => {
    if (!labels[i]) return FIELD_ERRORS.label;
    if (labels.indexOf(labels[i]) !== i) return FIELD_ERRORS.duplicate;
    if (f.kind === "select") {
      const opts = (f.options ?? []).map((o) => o.trim()).filter((o) => o !== "");
      if (
        opts.length < 2 ||
        opts.length > 30 ||
        new Set(opts).size !== opts.length ||
        opts.some((o) => Array.from(o).length > 80)
      )
        return FIELD_ERRORS.options;
    }
    return null;
  });
}
