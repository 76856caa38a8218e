// The checks a draft passes before it can be submitted, and those of the line designer and
// the form editor. Each returns the first refusal text, or null.
import type { ApprovalForm, FormField } from "./model";
import { A, FIELD_ERRORS, LINE_REFUSALS, REFUSALS } from "./texts";

export { FIELD_ERRORS, LINE_REFUSALS };

export const MAX_PER_ROLE = 20;

export type Role = "approvers" | "executors" | "recipients";

export interface Line {
  approvers: readonly string[];
  executors: readonly string[];
  recipients: readonly string[];
}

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

export const TOTAL_REFUSAL = REFUSALS.total;

const filled = (v: string | undefined) => (v ?? "").trim() !== "";

/** Null when the draft may be submitted, else the reason. */
export function submissionRefusal(d: Draft, me: string, people: ReadonlyMap<string, Person>): string | null {
  if (!lineValid(d.line, me, people)) return A.invalidLine;
  if (d.line.approvers.length === 0) return REFUSALS.noApprover;
  if (d.routeRoles > 0 && d.line.approvers.length < d.routeRoles) return REFUSALS.allApprovers;
  if ([d.line.approvers, d.line.executors, d.line.recipients].some((r) => r.length > MAX_PER_ROLE))
    return LINE_REFUSALS.full;
  if (!d.title.trim()) return REFUSALS.title;
  if (!d.body.trim()) return REFUSALS.body;
  if (d.receipts && (d.receipts.loading || !d.receipts.complete)) return REFUSALS.receipts;
  if (d.totalLabel) {
    const v = (d.rows[0]?.[d.totalLabel] ?? "").trim();
    if (!/^\d+$/.test(v) || Number(v) < 1) return TOTAL_REFUSAL;
  }
  if (d.evidence.required && !d.evidence.present) return REFUSALS.evidence;
  if (d.evidence.error) return d.evidence.error;
  const first = d.rows[0] ?? {};
  for (const f of d.form.fields) if (f.required && !filled(first[f.label])) return REFUSALS.field(f.label);
  const rowFields = d.form.fields.filter((f) => d.form.row_fields.includes(f.label));
  for (const row of d.rows.slice(1)) {
    if (!rowFields.some((f) => filled(row[f.label]))) return REFUSALS.row;
    for (const f of rowFields) if (f.required && !filled(row[f.label])) return REFUSALS.field(f.label);
  }
  if (d.leave && (!d.leave.previewReady || d.leave.deficit)) return REFUSALS.leave;
  return null;
}

export const EVIDENCE_MAX = 4_194_304;

/** The evidence file's refusal, or null. */
export function evidenceError(file: { name: string; size: number }): string | null {
  if (!/\.(pdf|png|jpe?g)$/i.test(file.name)) return REFUSALS.evidenceKind;
  if (file.size === 0) return REFUSALS.evidenceEmpty;
  if (file.size > EVIDENCE_MAX) return REFUSALS.evidenceSize;
  return null;
}

/** A copied form's name: the original cut to 56 characters, then `REFUSALS.copySuffix`. */
export function copyName(name: string): string {
  return Array.from(name).slice(0, 56).join("") + REFUSALS.copySuffix;
}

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
