// Approval records as the server sends them, read leniently: entries without an id are
// skipped and missing texts take their fallbacks.
import * as v from "valibot";
import { A, FIELD_KINDS, LEAVE_KINDS, MODEL, STATUS_LABEL, VIEWS } from "./texts";
import { entry, finite, kept, num, orNone, orNull, str, strings, strOrNull, strs, listBy, yes } from "./lenient";

export type FieldKind = "text" | "textarea" | "date" | "time" | "number" | "select";

export interface FormField {
  label: string;
  kind: FieldKind;
  required: boolean;
  options?: string[];
  section?: string | null;
  wide?: boolean;
}

export interface ApprovalForm {
  id: string;
  version: number;
  name: string;
  kind: "general" | "leave";
  category: string;
  active: boolean;
  instructions: string;
  fields: FormField[];
  row_fields: string[];
  body_template: string;
  required_line: string[];
  original_number: number | null;
  registered_on: string | null;
}

export interface ApprovalLine {
  id: string;
  name: string;
  approvers: string[];
  executors: string[];
  recipients: string[];
  favorite: boolean;
}

export interface Answer {
  label: string;
  value: string;
  row: number;
  kind?: FieldKind;
  wide?: boolean;
  section?: string | null;
}

export interface HistoryEntry {
  actor: string;
  action: "approve" | "reject" | "execute" | "withdraw";
  at: string;
  comment?: string | null;
}

export interface ApprovalDocument {
  id: string;
  document_no: string;
  form_id: string;
  form_name: string;
  original_number: number | null;
  title: string;
  body: string;
  status: "pending" | "approved" | "rejected" | "withdrawn";
  requester: string;
  requester_name: string;
  department: string;
  created_at: string;
  updated_at: string;
  approvers: string[];
  approver_names: string[];
  approver_roles?: string[];
  current_step: number;
  executors: string[];
  executor_names: string[];
  executed_by: string[];
  recipients: string[];
  recipient_names: string[];
  answers: Answer[];
  history: HistoryEntry[];
  has_evidence: boolean;
  leave_kind?: string | null;
  start_date?: string | null;
  end_date?: string | null;
  units?: number | null;
  exclusions?: unknown;
}

export interface ApprovalSettings {
  forms: ApprovalForm[];
  lines: ApprovalLine[];
  leave_fields: Record<string, FormField[]>;
  expense_route: { roles: string[]; approvers: string[] } | null;
  receipt_ai: boolean;
}

const KINDS = ["text", "textarea", "date", "time", "number", "select"] as const satisfies readonly FieldKind[];
const STATUSES = ["pending", "approved", "rejected", "withdrawn"] as const;
const ACTIONS = ["approve", "reject", "execute", "withdraw"] as const;

const Field = entry(
  v.pipe(
    v.object({
      label: v.fallback(v.pipe(v.string(), v.trim()), ""),
      kind: v.fallback(v.picklist(KINDS), "text"),
      required: yes,
      options: strs,
      section: v.fallback(v.pipe(v.string(), v.trim()), ""),
      wide: yes,
    }),
    v.transform((o): FormField | null =>
      o.label
        ? {
            label: o.label,
            kind: o.kind,
            required: o.required,
            options: o.kind === "select" ? o.options : undefined,
            section: o.section || null,
            wide: o.wide || o.kind === "textarea",
          }
        : null,
    ),
  ),
);
const Fields = kept(Field);

export const readField = (x: unknown): FormField | null => v.parse(Field, x);

const Form = entry(
  v.object({
    id: str(),
    version: num(1),
    name: str(MODEL.formName),
    kind: v.fallback(v.picklist(["general", "leave"]), "general"),
    category: str(MODEL.otherCategory),
    active: v.fallback(v.boolean(), true),
    instructions: str(),
    fields: Fields,
    row_fields: strs,
    body_template: str(),
    required_line: strs,
    original_number: orNull(finite),
    registered_on: strOrNull,
  }),
);

const Line = entry(
  v.object({
    id: str(),
    name: str(),
    approvers: strs,
    executors: strs,
    recipients: strs,
    favorite: yes,
  }),
);

const Settings = entry(
  v.object({
    forms: listBy("id", Form),
    lines: listBy("id", Line),
    leave_fields: v.fallback(v.record(v.string(), Fields), {}),
    expense_route: orNull(v.object({ roles: strings, approvers: strs })),
    receipt_ai: yes,
  }),
);

const Answer = entry(
  v.object({
    label: str(),
    value: str(),
    row: num(1),
    kind: orNone(v.picklist(KINDS)),
    wide: yes,
    section: strOrNull,
  }),
);

const History = entry(
  v.pipe(
    v.object({ actor: str(), action: orNull(v.picklist(ACTIONS)), at: str(), comment: str() }),
    v.transform((h) => (h.action ? { ...h, action: h.action } : null)),
  ),
);

const Document = entry(
  v.pipe(
    v.object({
      id: str(),
      document_no: str(),
      form_id: str(),
      form_name: str(),
      original_number: orNull(finite),
      title: str(),
      body: str(),
      status: v.fallback(v.picklist(STATUSES), "pending"),
      requester: str(),
      requester_name: str(A.deletedUser),
      department: str(MODEL.noUnit),
      created_at: str(),
      updated_at: strOrNull,
      approvers: strs,
      approver_names: strs,
      approver_roles: orNone(strings),
      current_step: num(1),
      executors: strs,
      executor_names: strs,
      executed_by: strs,
      recipients: strs,
      recipient_names: strs,
      answers: v.fallback(v.array(Answer), []),
      // an entry of an action this version does not know is shown nowhere: it is left out
      history: kept(History),
      has_evidence: yes,
      leave_kind: strOrNull,
      start_date: strOrNull,
      end_date: strOrNull,
      units: orNull(finite),
      exclusions: v.optional(v.unknown()),
    }),
    v.transform((d) => ({ ...d, updated_at: d.updated_at ?? d.created_at })),
  ),
);

export const readForm = (x: unknown): ApprovalForm => v.parse(Form, x);
export const readLine = (x: unknown): ApprovalLine => v.parse(Line, x);
export const readSettings = (x: unknown): ApprovalSettings => v.parse(Settings, x);
export const readDocument = (x: unknown): ApprovalDocument => v.parse(Document, x);
/** The documents of a list that carry an id; the others are skipped. */
export const readDocuments = (x: unknown): ApprovalDocument[] => v.parse(listBy("id", Document), x);

export { FIELD_KINDS, LEAVE_KINDS, STATUS_LABEL, VIEWS };

// eslint-disable-next-line texts/in-texts-module -- the forms' categories as the server stores them on each form: data, not texts
export const CATEGORIES = ["기획문서", "총무문서", "업무협조문서", "보고문서", "대외문서", "기타문서"] as const;
/** The category the printable leave benefit request is listed under. */
// eslint-disable-next-line texts/in-texts-module -- one of the stored categories above
export const BENEFIT_CATEGORY: (typeof CATEGORIES)[number] = "총무문서";

export const DEDUCTING = new Set(["annual", "am", "pm"]);
export const HALF_DAY = new Set(["am", "pm"]);

/** The built-in expense voucher form. */
export const EXPENSE_FORM_ID = "486de135-5a5e-4d64-a74d-b7be1c8d2953";
