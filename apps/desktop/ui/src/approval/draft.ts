// A new approval document as it is written: its form, line, rows, leave days, receipts and
// evidence, what keeps it from being submitted, and its submission.
import { useMemo, useState } from "react";
import { bytesToBase64 } from "../contract/bridge";
import { NAME_TAKEN } from "../data/approval";
import { useChange } from "../data/query";
import { seoulToday } from "../model/hireDate";
import { unitChain } from "../model/org";
import { people } from "../model/person";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { evidenceError, submissionRefusal, type Line, type Person } from "./check";
import { emptyLine } from "./Designer";
import { isExpenseForm, layoutOf, totalField } from "./layouts";
import { EXPENSE_FIELDS } from "./fields";
import {
  DEDUCTING,
  EXPENSE_FORM_ID,
  HALF_DAY,
  type ApprovalDocument,
  type ApprovalForm,
  type ApprovalSettings,
} from "./model";
import { evidencePdf } from "./receipts/pdf";
import { resizePhoto } from "./receipts/photo";
import { useReceiptState, useReceiptTotals, useReceipts } from "./receipts/hooks";
import { submitDocument, useLeavePreview } from "./requests";
import { A, DRAFT } from "./texts";

export interface DraftStart {
  formId?: string;
  quick?: boolean;
  from?: ApprovalDocument;
  leaveKind?: string;
}

export interface Evidence {
  name: string;
  size: number;
  file: File;
}

export interface LeaveDays {
  kind: string;
  start: string;
  end: string;
}

/** The form that asks for a doctor's note unless it is a request again for the same pregnancy. */
export const SHORTER_HOURS_FORM = 17;

/** The built-in voucher's item columns, which its receipts fill. */
const RECEIPT_COLUMNS = {
  description: EXPENSE_FIELDS.description,
  amount: EXPENSE_FIELDS.amount,
  note: EXPENSE_FIELDS.note,
} as const;

function initialRows(from?: ApprovalDocument): Record<string, string>[] {
  if (!from) return [{}];
  const rows: Record<string, string>[] = [];
  for (const a of from.answers) {
    const r = Math.max(1, a.row) - 1;
    while (rows.length <= r) rows.push({});
    rows[r]![a.label] = a.value;
  }
  return rows.length > 0 ? rows : [{}];
}

function lineOf(form: ApprovalForm, settings: ApprovalSettings): Line {
  if (form.required_line.length > 0) return { ...emptyLine(), approvers: [...form.required_line] };
  if (form.id === EXPENSE_FORM_ID && settings.expense_route)
    return { ...emptyLine(), approvers: [...settings.expense_route.approvers] };
  return emptyLine();
}

/** Who writes: their unit, name and title, and the names of the people the line names. */
function useWriter() {
  const members = useStore(workspace, (s) => s.members);
  const units = useStore(workspace, (s) => s.orgUnits);
  const me = useStore(workspace, (s) => s.me);
  const meId = me?.user.id ?? "";
  return useMemo(() => {
    const all = people(members);
    const staff = new Map<string, Person>(all.map((p) => [p.id, { id: p.id, disabled: p.disabled, bot: p.bot }]));
    const mine = all.find((p) => p.id === meId);
    return {
      meId,
      staff,
      displayName: me?.user.display_name ?? "",
      name: mine?.name ?? me?.user.display_name ?? "",
      title: mine?.title ?? "",
      unit: unitChain(units, mine?.unitId ?? null).at(-1)?.name || mine?.department || DRAFT.noUnit,
      nameOf: (id: string) => all.find((p) => p.id === id)?.name ?? A.deletedUser,
    };
  }, [members, units, me, meId]);
}

export function useDraft(settings: ApprovalSettings, start: DraftStart, onSubmitted: () => void) {
  const writer = useWriter();
  const active = settings.forms.filter((f) => f.active);
  const today = seoulToday();
  const first = active.find((f) => f.id === start.formId) ?? active[0]!;
  const titleFor = (f: ApprovalForm) => (isExpenseForm(f) ? `${f.name} · ${today}` : "");

  const [formId, setFormId] = useState(first.id);
  const form = active.find((f) => f.id === formId) ?? first;
  const [title, setTitle] = useState(start.from?.title ?? titleFor(first));
  const [body, setBody] = useState(start.from?.body ?? first.body_template);
  const [rows, setRows] = useState(() => initialRows(start.from));
  const [line, setLine] = useState<Line>(() =>
    start.from
      ? { approvers: start.from.approvers, executors: start.from.executors, recipients: start.from.recipients }
      : lineOf(first, settings),
  );
  const [evidence, setEvidence] = useState<Evidence | null>(null);
  const [reapply, setReapply] = useState(false);
  const [leave, setLeave] = useState<LeaveDays>({
    kind: start.from?.leave_kind ?? start.leaveKind ?? "annual",
    start: start.from?.start_date ?? "",
    end: start.from?.end_date ?? "",
  });
  const receipts = useReceipts(settings.receipt_ai);
  const receiptState = useReceiptState(receipts);
  const action = useChange({ taken: NAME_TAKEN });

  const builtIn = form.id === EXPENSE_FORM_ID;
  const total = totalField(form);
  const fixed = form.required_line.length > 0;
  const isLeave = form.kind === "leave";
  const layout = layoutOf(form, isLeave ? leave.kind : undefined);
  const extra = isLeave ? (settings.leave_fields[leave.kind] ?? []) : [];
  const fields = [...form.fields, ...extra];
  const half = HALF_DAY.has(leave.kind);
  const leaveEnd = half ? leave.start : leave.end;
  const showReceipts = !!total && !evidence;
  const totals = useReceiptTotals(receiptState);
  const hasReceipts = receiptState.items.length > 0;
  const sentBody = builtIn ? A.expenseBody : body;

  // the rows as they are sent: receipts fill the total field and, on the built-in form, the item rows
  const effectiveRows = useMemo((): Record<string, string>[] => {
    if (!hasReceipts || !total) return rows;
    const sum = totals.complete ? String(totals.sum) : "";
    if (!builtIn) return rows.map((r, i) => (i === 0 ? { ...r, [total]: sum } : r));
    return receiptState.items.map((it, i) => ({
      ...(i === 0 ? rows[0] : {}),
      ...(i === 0 ? { [total]: sum } : {}),
      [RECEIPT_COLUMNS.description]: it.description,
      [RECEIPT_COLUMNS.amount]: it.amount,
      [RECEIPT_COLUMNS.note]: it.note,
    }));
  }, [rows, hasReceipts, total, totals, builtIn, receiptState]);

  const changeForm = (id: string) => {
    const next = active.find((f) => f.id === id);
    if (!next) return;
    if (next.required_line.length > 0 || fixed || next.id === EXPENSE_FORM_ID || builtIn)
      setLine((l) => ({ ...l, approvers: lineOf(next, settings).approvers }));
    setFormId(id);
    setRows([{}]);
    setBody(next.body_template);
    setTitle(titleFor(next));
    setEvidence(null);
    setReapply(false);
    receipts.reset();
  };

  const previewAsked = isLeave && !!leave.start && !!leaveEnd;
  const preview = useLeavePreview(previewAsked ? leave.kind : "", leave.start, leaveEnd);
  const deducting = DEDUCTING.has(leave.kind);
  const deficit = !!preview.data && deducting && preview.data.periods.some((p) => p.units > p.available);

  const evidenceRequired = form.original_number === SHORTER_HOURS_FORM && !reapply;
  const evidenceProblem = evidence ? evidenceError(evidence) : null;
  const route = builtIn && !fixed ? settings.expense_route : null;
  const refusal = submissionRefusal(
    {
      form: { ...form, fields },
      title,
      body: sentBody,
      line,
      rows: effectiveRows,
      totalLabel: total,
      routeRoles: route?.roles.length ?? 0,
      receipts:
        showReceipts && hasReceipts
          ? {
              loading: receiptState.importing,
              // on the built-in voucher every receipt is a line that needs its description
              complete: totals.complete && (!builtIn || receiptState.items.every((i) => i.description.trim() !== "")),
            }
          : null,
      evidence: { required: evidenceRequired, error: evidenceProblem, present: !!evidence },
      leave: isLeave ? { previewReady: !!preview.data && !preview.loading, deficit } : null,
    },
    writer.meId,
    writer.staff,
  );

  const readEvidence = async (): Promise<string | null> => {
    if (showReceipts && hasReceipts) {
      const items = receiptState.items.map((i) => ({ photo: i.photo, amount: i.amount }));
      return bytesToBase64(await evidencePdf(items, resizePhoto));
    }
    return evidence ? bytesToBase64(new Uint8Array(await evidence.file.arrayBuffer())) : null;
  };

  const submit = () =>
    action.run(async () => {
      const evidenceText = await readEvidence();
      const firstRow = effectiveRows[0] ?? {};
      const rowFields = form.fields.filter((f) => form.row_fields.includes(f.label));
      await submitDocument({
        title: title.trim(),
        body: sentBody,
        values: fields.map((f) => firstRow[f.label] ?? ""),
        same_pregnancy: form.original_number === SHORTER_HOURS_FORM && reapply,
        additional_rows: effectiveRows.slice(1).map((r) => rowFields.map((f) => r[f.label] ?? "")),
        evidence: evidenceText,
        form_id: form.id,
        form_version: form.version,
        approvers: line.approvers,
        executors: line.executors,
        recipients: line.recipients,
        leave: isLeave ? { kind: leave.kind, start: leave.start, end: leaveEnd } : null,
      });
      receipts.reset();
      onSubmitted();
    });

  // on the built-in voucher with receipts, the receipts stand for the item columns and the total
  const receiptRows = builtIn && hasReceipts;
  const sheet = {
    fields: receiptRows
      ? fields.filter((f) => f.label !== total && !Object.values<string>(RECEIPT_COLUMNS).includes(f.label))
      : fields,
    rows: receiptRows ? [effectiveRows[0] ?? {}] : effectiveRows,
    onRows: (r: Record<string, string>[]) => setRows(receiptRows ? [{ ...rows[0], ...r[0] }] : r),
  };
  const sum = totals.complete && hasReceipts ? totals.sum : Number(effectiveRows[0]?.[total ?? ""] ?? 0) || 0;

  return {
    writer,
    today,
    active,
    form,
    changeForm,
    title,
    setTitle,
    body: sentBody,
    setBody,
    line,
    setLine,
    fixed,
    route,
    leave: isLeave ? { days: leave, setDays: setLeave, half, deducting, preview, asked: previewAsked } : null,
    reapply,
    setReapply,
    layout,
    sheet,
    receipts,
    showReceipts,
    builtIn,
    evidence: { value: evidence, set: setEvidence, required: evidenceRequired, problem: evidenceProblem },
    sum,
    refusal,
    action,
    submit,
  };
}

export type Draft = ReturnType<typeof useDraft>;
