// The approval service's server resources: its settings, documents and their evidence, lines and
// forms, the leave report and a leave request's preview, and the service's status. Every
// change raises the approvals sync; the sync, whether raised here or by the server, marks every
// approval read stale, so what is shown reads again.
import * as v from "valibot";
import { path } from "../contract/api";
import { PERSON } from "../model/texts";
import { saving } from "../store/approvals";
import { workspace } from "../store/workspace";
import { invalidate, NOTHING, request, useRead, type ReadOptions } from "./query";
import { count, flag, record, text } from "./shapes";
import { DATA } from "./texts";

const ROOT = ["approval"] as const;
const KEYS = {
  settings: [...ROOT, "settings"],
  status: [...ROOT, "status"],
  documents: (view: string, q: string, offset: number) => [...ROOT, "documents", view, q, offset],
  document: (id: string) => [...ROOT, "document", id],
  leave: (year: number, all: boolean) => [...ROOT, "leave", year, all],
};

let revision = workspace.get().approvalRevision;
workspace.subscribe(() => {
  const now = workspace.get().approvalRevision;
  if (now === revision) return;
  revision = now;
  void invalidate(ROOT);
});

const records = v.nullish(v.array(record), []);

export const SettingsAnswer = v.looseObject({
  forms: records,
  lines: records,
  leave_fields: v.nullish(v.record(v.string(), v.nullish(v.array(v.unknown()), [])), {}),
  expense_route: v.nullish(record),
  receipt_ai: flag,
});
export type SettingsAnswer = v.InferOutput<typeof SettingsAnswer>;

export const DocumentsAnswer = v.looseObject({ items: records, more: flag });
export const DocumentAnswer = v.nullish(record, {});

export const fetchSettings = () => request(SettingsAnswer, "GET", "/approvals/settings");

export const fetchDocuments = (view: string, q: string, offset: number) =>
  request(DocumentsAnswer, "GET", "/approvals/documents", { query: { view, q: q.trim() || null, offset } });

export const fetchDocument = (id: string) => request(DocumentAnswer, "GET", path`/approvals/documents/${id}`);

/** The settings, as `read` makes them of the answer. */
export const useSettingsRead = <T>(read: (a: SettingsAnswer) => T) =>
  useRead(KEYS.settings, () => fetchSettings().then(read));

export const useDocumentsRead = <T>(
  view: string,
  q: string,
  offset: number,
  read: (a: v.InferOutput<typeof DocumentsAnswer>) => T,
  opts: ReadOptions<T> = {},
) => useRead(KEYS.documents(view, q, offset), () => fetchDocuments(view, q, offset).then(read), opts);

export const useDocumentRead = <T>(id: string, read: (a: v.InferOutput<typeof DocumentAnswer>) => T) =>
  useRead(KEYS.document(id), () => fetchDocument(id).then(read));

// ---- changes

/** The words shown when a saved name is taken already. */
export const NAME_TAKEN = DATA.nameTaken;

export const decide = (id: string, action: string, comment: string) =>
  saving(request(NOTHING, "POST", path`/approvals/documents/${id}/decision`, { body: { action, comment } }));

export const submitDocument = (body: Record<string, unknown>) =>
  saving(request(record, "POST", "/approvals/documents", { body }));

export const saveLine = (body: Record<string, unknown>) =>
  saving(request(NOTHING, "POST", "/approvals/lines", { body }));
export const deleteLine = (id: string) => saving(request(NOTHING, "DELETE", path`/approvals/lines/${id}`));
export const saveForm = (body: Record<string, unknown>) =>
  saving(request(NOTHING, "POST", "/approvals/forms", { body }));

// ---- evidence

const Evidence = v.looseObject({ data: text, content_type: v.nullish(v.string(), "application/pdf") });

/** A document's evidence file: its Base64 bytes and type (a PDF unless the server says otherwise). */
export const fetchEvidence = (id: string) => request(Evidence, "GET", path`/approvals/documents/${id}/evidence`);

// ---- leave

export const Exclusions = v.looseObject({
  weekends: count,
  holidays: v.nullish(v.record(v.string(), v.string()), {}),
});
export type Exclusions = v.InferOutput<typeof Exclusions>;

export const LeavePreview = v.looseObject({
  units: count,
  periods: v.nullish(v.array(v.looseObject({ year: count, units: count, available: count })), []),
  exclusions: v.nullish(Exclusions, { weekends: 0, holidays: {} }),
});
export type LeavePreview = v.InferOutput<typeof LeavePreview>;

export const leavePreview = (kind: string, start: string, end: string) =>
  request(LeavePreview, "POST", "/approvals/leave/preview", { body: { kind, start, end } });

/** The preview of a leave request being written, once it has its days; read when the typing pauses. */
export const useLeavePreview = (kind: string, start: string, end: string) =>
  useRead([...ROOT, "leave-preview", kind, start, end], () => leavePreview(kind, start, end), {
    enabled: !!kind && !!start && !!end,
    delayMs: 180,
  });

export const LeaveReport = v.looseObject({
  year: count,
  today: text,
  balances: v.nullish(v.array(record), []),
  changes: v.nullish(
    v.array(
      v.looseObject({
        previous: count,
        allowance: count,
        reason: text,
        actor: v.nullish(v.string(), PERSON.deleted),
        created_at: text,
      }),
    ),
    [],
  ),
});
export type LeaveReport = v.InferOutput<typeof LeaveReport>;

export const fetchLeaveReport = (year: number, all: boolean) =>
  request(LeaveReport, "GET", "/approvals/leave", { query: { year, all: all || null } });

export const useLeaveReportRead = <T>(year: number, all: boolean, read: (a: LeaveReport) => T) =>
  useRead(KEYS.leave(year, all), () => fetchLeaveReport(year, all).then(read));

export const putGrants = (year: number, reason: string, items: readonly object[]) =>
  saving(request(NOTHING, "PUT", "/approvals/leave", { body: { year, reason, items } }));

// ---- the service's status and the receipt reader

export const ApprovalStatus = v.nullish(v.looseObject({ enabled: flag, pending: count }), {
  enabled: false,
  pending: 0,
});

export const fetchApprovalStatus = () => request(ApprovalStatus, "GET", "/approvals/status");

/** Whether the service is on and how many documents wait; read while signed in, again at every sync. */
export const useApprovalStatusRead = (signedIn: boolean) =>
  useRead(KEYS.status, fetchApprovalStatus, { enabled: signedIn });

const ReceiptAmount = v.nullish(v.looseObject({}), {});

/** The assistant's reading of a receipt photo (Base64): its total, as the receipt model reads it. */
export const readReceipt = (image: string) => request(ReceiptAmount, "POST", "/ai/receipt", { body: { image } });
