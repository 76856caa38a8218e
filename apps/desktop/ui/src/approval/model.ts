// Approval records as the server sends them, read leniently: entries without an id are
// skipped and missing texts take their fallbacks.
import { asObject as obj, withIds, type Obj } from "../data/records";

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

const str = (v: unknown, d = ""): string => (typeof v === "string" ? v : d);
const strs = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);
const num = (v: unknown, d: number): number => (typeof v === "number" && Number.isFinite(v) ? v : d);

const KINDS: FieldKind[] = ["text", "textarea", "date", "time", "number", "select"];

export function readField(v: unknown): FormField | null {
  const o = obj(v);
  const label = str(o.label).trim();
  if (!label) return null;
  const kind = KINDS.includes(o.kind as FieldKind) ? (o.kind as FieldKind) : "text";
  return {
    label,
    kind,
    required: o.required === true,
    options: kind === "select" ? strs(o.options) : undefined,
    section: typeof o.section === "string" && o.section.trim() ? o.section.trim() : null,
    wide: o.wide === true || kind === "textarea",
  };
}

const fields = (v: unknown) => (Array.isArray(v) ? v.map(readField).filter((f): f is FormField => !!f) : []);

export function readForm(o: Obj): ApprovalForm {
  return {
    id: str(o.id),
    version: num(o.version, 1),
    name: str(o.name, "결재 양식"),
    kind: o.kind === "leave" ? "leave" : "general",
    category: str(o.category, "기타문서"),
    active: o.active !== false,
    instructions: str(o.instructions),
    fields: fields(o.fields),
    row_fields: strs(o.row_fields),
    body_template: str(o.body_template),
    required_line: strs(o.required_line),
    original_number: typeof o.original_number === "number" ? o.original_number : null,
    registered_on: typeof o.registered_on === "string" ? o.registered_on : null,
  };
}

export function readLine(o: Obj): ApprovalLine {
  return {
    id: str(o.id),
    name: str(o.name),
    approvers: strs(o.approvers),
    executors: strs(o.executors),
    recipients: strs(o.recipients),
    favorite: o.favorite === true,
  };
}

export function readSettings(v: unknown): ApprovalSettings {
  const o = obj(v);
  const lf = obj(o.leave_fields);
  const route = obj(o.expense_route);
  return {
    forms: withIds(o.forms).map(readForm),
    lines: withIds(o.lines).map(readLine),
    leave_fields: Object.fromEntries(Object.entries(lf).map(([k, f]) => [k, fields(f)])),
    expense_route: Array.isArray(route.roles) ? { roles: strs(route.roles), approvers: strs(route.approvers) } : null,
    receipt_ai: o.receipt_ai === true,
  };
}

const STATUSES = ["pending", "approved", "rejected", "withdrawn"] as const;

export function readDocument(o: Obj): ApprovalDocument {
  return {
    id: str(o.id),
    document_no: str(o.document_no),
    form_id: str(o.form_id),
    form_name: str(o.form_name),
    original_number: typeof o.original_number === "number" ? o.original_number : null,
    title: str(o.title),
    body: str(o.body),
    status: STATUSES.includes(o.status as never) ? (o.status as ApprovalDocument["status"]) : "pending",
    requester: str(o.requester),
    requester_name: str(o.requester_name, "삭제된 사용자"),
    department: str(o.department, "미배정"),
    created_at: str(o.created_at),
    updated_at: str(o.updated_at, str(o.created_at)),
    approvers: strs(o.approvers),
    approver_names: strs(o.approver_names),
    approver_roles: Array.isArray(o.approver_roles) ? strs(o.approver_roles) : undefined,
    current_step: num(o.current_step, 1),
    executors: strs(o.executors),
    executor_names: strs(o.executor_names),
    executed_by: strs(o.executed_by),
    recipients: strs(o.recipients),
    recipient_names: strs(o.recipient_names),
    answers: (Array.isArray(o.answers) ? o.answers : []).map((a) => {
      const x = obj(a);
      return {
        label: str(x.label),
        value: str(x.value),
        row: num(x.row, 1),
        kind: x.kind as FieldKind,
        wide: x.wide === true,
        section: typeof x.section === "string" ? x.section : null,
      };
    }),
    history: (Array.isArray(o.history) ? o.history : []).map((h) => {
      const x = obj(h);
      return {
        actor: str(x.actor),
        action: x.action as HistoryEntry["action"],
        at: str(x.at),
        comment: str(x.comment),
      };
    }),
    has_evidence: o.has_evidence === true,
    leave_kind: typeof o.leave_kind === "string" ? o.leave_kind : null,
    start_date: typeof o.start_date === "string" ? o.start_date : null,
    end_date: typeof o.end_date === "string" ? o.end_date : null,
    units: typeof o.units === "number" ? o.units : null,
    exclusions: o.exclusions,
  };
}

export const STATUS_LABEL: Record<ApprovalDocument["status"], string> = {
  pending: "결재 중",
  approved: "결재완료",
  rejected: "반려",
  withdrawn: "회수",
};

export const CATEGORIES = ["기획문서", "총무문서", "업무협조문서", "보고문서", "대외문서", "기타문서"] as const;

export const FIELD_KINDS: readonly [FieldKind, string][] = [
  ["text", "한 줄"],
  ["textarea", "여러 줄"],
  ["date", "날짜"],
  ["time", "시각"],
  ["number", "숫자"],
  ["select", "선택 목록"],
];

export const VIEWS: readonly [string, string][] = [
  ["all", "전체 문서"],
  ["inbox", "결재 대기"],
  ["execute", "시행 대기"],
  ["executed", "시행 완료"],
  ["cc", "수신참조"],
  ["mine", "내 상신함"],
  ["pending", "결재 중"],
  ["approved", "결재완료"],
  ["rejected", "반려"],
  ["withdrawn", "회수"],
  ["leave", "내 휴가 신청"],
];

export const LEAVE_KINDS: readonly [string, string][] = [
  ["annual", "연차휴가"],
  ["am", "오전 반차"],
  ["pm", "오후 반차"],
  ["prenatal", "태아 검진 휴가"],
  ["sick", "병가"],
  ["family", "경조휴가"],
  ["comp", "대체휴가"],
  ["maternity", "산전산후휴가"],
  ["other", "기타휴가"],
];
export const DEDUCTING = new Set(["annual", "am", "pm"]);
export const HALF_DAY = new Set(["am", "pm"]);

/** The built-in expense voucher form. */
export const EXPENSE_FORM_ID = "486de135-5a5e-4d64-a74d-b7be1c8d2953";
