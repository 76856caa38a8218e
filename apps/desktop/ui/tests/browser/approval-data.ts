// Approval records the browser tests serve: forms, saved lines and documents.
import { JUNHO, ME } from "./work-server";

export const EXPENSE = "486de135-5a5e-4d64-a74d-b7be1c8d2953";
export const GENERAL = "0190a1b2-a000-4000-8000-000000000001";
export const LEAVE = "0190a1b2-a000-4000-8000-000000000002";
export const SAVED_LINE = "0190a1b2-b000-4000-8000-000000000001";
export const SELF_LINE = "0190a1b2-b000-4000-8000-000000000002";
export const DOC = "0190a1b2-c000-4000-8000-000000000001";

const form = (over: Record<string, unknown>) => ({
  version: 3,
  category: "기획문서",
  active: true,
  instructions: "",
  fields: [],
  row_fields: [],
  body_template: "",
  required_line: [],
  original_number: null,
  registered_on: "2026-01-02",
  ...over,
});

export const settings = (over: Record<string, unknown> = {}) => ({
  forms: [
    form({
      id: GENERAL,
      name: "기안문",
      original_number: 1,
      fields: [
        { label: "수신", kind: "text", required: true },
        { label: "시행 예정일", kind: "date", required: false },
      ],
      body_template: "1. 목적",
    }),
    form({
      id: EXPENSE,
      name: "지출결의서",
      category: "총무문서",
      fields: [
        { label: "발의일", kind: "date", required: false },
        { label: "과목", kind: "text", required: false },
        { label: "총액(원)", kind: "number", required: true },
        { label: "적요", kind: "text", required: false },
        { label: "금액(원)", kind: "number", required: false },
        { label: "비고", kind: "text", required: false },
      ],
      row_fields: ["적요", "금액(원)", "비고"],
    }),
    form({ id: LEAVE, name: "휴가 신청서", kind: "leave", category: "총무문서" }),
    { name: "id 없는 양식은 건너뜁니다" },
  ],
  lines: [
    { id: SAVED_LINE, name: "팀장 결재", approvers: [JUNHO], executors: [], recipients: [], favorite: true },
    { id: SELF_LINE, name: "나에게", approvers: [ME], executors: [], recipients: [], favorite: false },
  ],
  leave_fields: {},
  expense_route: null,
  receipt_ai: true,
  ...over,
});

export const document = (over: Record<string, unknown> = {}) => ({
  id: DOC,
  document_no: "기획-2026-0007",
  form_id: GENERAL,
  form_name: "기안문",
  original_number: 1,
  title: "서버 증설 기안",
  body: "증설이 필요합니다.",
  status: "pending",
  requester: JUNHO,
  requester_name: "박준호",
  department: "플랫폼팀",
  created_at: "2026-03-02T09:00:00+09:00",
  updated_at: "2026-03-02T09:00:00+09:00",
  approvers: [ME],
  approver_names: ["김민지"],
  current_step: 1,
  executors: [],
  executor_names: [],
  executed_by: [],
  recipients: [],
  recipient_names: [],
  answers: [{ label: "수신", value: "인프라팀", row: 1 }],
  history: [],
  has_evidence: false,
  ...over,
});
