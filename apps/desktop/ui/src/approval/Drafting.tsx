import { useMemo, useState } from "react";
import { bytesToBase64 } from "../contract/bridge";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { Status } from "../ui/kit";
import { useApprovalChange } from "../data/approval";
import { Check, Input, Select } from "../ui/Field";
import { Dialog } from "../ui/Dialog";
import { KIT } from "../ui/texts";
import { seoulToday } from "../model/hireDate";
import { people } from "../model/person";
import { unitChain } from "../model/org";
import { ReceiptBlock, useReceiptState, useReceiptTotals, useReceipts } from "./receipts/ReceiptBlock";
import { evidencePdf } from "./receipts/pdf";
import { resizePhoto } from "./receipts/photo";
import { PrintForm } from "./leave/PrintForm";
import { evidenceError, submissionRefusal, type Line, type Person } from "./check";
import { LineDialog, emptyLine, sameLine } from "./Designer";
import { isExpenseForm, layoutOf, totalField } from "./layouts";
import {
  DEDUCTING,
  EXPENSE_FORM_ID,
  HALF_DAY,
  LEAVE_KINDS,
  type ApprovalDocument,
  type ApprovalForm,
  type ApprovalSettings,
} from "./model";
import { amountLine } from "./numerals";
import { exclusionsLine, submitDocument, useLeavePreview } from "./requests";
import { Sheet } from "./Sheet";
import { A } from "./texts";

export interface DraftStart {
  formId?: string;
  quick?: boolean;
  from?: ApprovalDocument;
  leaveKind?: string;
}

interface Evidence {
  name: string;
  size: number;
  file: File;
}

function initialRows(form: ApprovalForm, from?: ApprovalDocument): Record<string, string>[] {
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

export function NewDocument({
  settings,
  start,
  onClose,
  onSubmitted,
}: {
  settings: ApprovalSettings;
  start: DraftStart;
  onClose: () => void;
  onSubmitted: () => void;
}) {
  const members = useStore(workspace, (s) => s.members);
  const units = useStore(workspace, (s) => s.orgUnits);
  const me = useStore(workspace, (s) => s.me);
  const meId = me?.user.id ?? "";
  const active = settings.forms.filter((f) => f.active);
  const today = seoulToday();
  const first = active.find((f) => f.id === start.formId) ?? active[0]!;
  const titleFor = (f: ApprovalForm) => (isExpenseForm(f) ? `${f.name} · ${today}` : "");

  const [formId, setFormId] = useState(first.id);
  const form = active.find((f) => f.id === formId) ?? first;
  const [title, setTitle] = useState(start.from?.title ?? titleFor(first));
  const [body, setBody] = useState(start.from?.body ?? first.body_template);
  const [rows, setRows] = useState(() => initialRows(first, start.from));
  const [line, setLine] = useState<Line>(() =>
    start.from
      ? { approvers: start.from.approvers, executors: start.from.executors, recipients: start.from.recipients }
      : lineOf(first, settings),
  );
  const [designing, setDesigning] = useState(false);
  const [evidence, setEvidence] = useState<Evidence | null>(null);
  const [reapply, setReapply] = useState(false);
  const [printing, setPrinting] = useState(false);
  const [leave, setLeave] = useState({
    kind: start.from?.leave_kind ?? start.leaveKind ?? "annual",
    start: start.from?.start_date ?? "",
    end: start.from?.end_date ?? "",
  });
  const receipts = useReceipts(settings.receipt_ai);
  const receiptState = useReceiptState(receipts);
  const action = useApprovalChange();

  const builtIn = form.id === EXPENSE_FORM_ID;
  const total = totalField(form);
  const fixed = form.required_line.length > 0;
  const layout = layoutOf(form, form.kind === "leave" ? leave.kind : undefined);
  const extra = form.kind === "leave" ? (settings.leave_fields[leave.kind] ?? []) : [];
  const fields = [...form.fields, ...extra];
  const half = HALF_DAY.has(leave.kind);
  const showReceipts = !!total && !evidence;
  const totals = useReceiptTotals(receiptState);
  const hasReceipts = receiptState.items.length > 0;

  // the rows as they are sent: receipts fill the total field and, on the built-in form, the item rows
  const effectiveRows = useMemo((): Record<string, string>[] => {
    if (!hasReceipts || !total) return rows;
    const sum = totals.complete ? String(totals.sum) : "";
    if (!builtIn) return rows.map((r, i) => (i === 0 ? { ...r, [total]: sum } : r));
    return receiptState.items.map((it, i) => ({
      ...(i === 0 ? rows[0] : {}),
      ...(i === 0 ? { [total]: sum } : {}),
      적요: it.description,
      "금액(원)": it.amount,
      비고: it.note,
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

  const previewKey =
    form.kind === "leave" && leave.start && (half || leave.end)
      ? `${leave.kind}|${leave.start}|${half ? leave.start : leave.end}`
      : "";
  const preview = useLeavePreview(previewKey ? leave.kind : "", leave.start, half ? leave.start : leave.end);
  const deducting = DEDUCTING.has(leave.kind);
  const deficit = !!preview.data && deducting && preview.data.periods.some((p) => p.units > p.available);

  const staff = useMemo(() => {
    const m = new Map<string, Person>();
    for (const p of people(members)) m.set(p.id, { id: p.id, disabled: p.disabled, bot: p.bot });
    return m;
  }, [members]);
  const evidenceRequired = form.original_number === 17 && !reapply;
  const evidenceProblem = evidence ? evidenceError(evidence) : null;
  const route = builtIn && !fixed ? settings.expense_route : null;
  const refusal = submissionRefusal(
    {
      form: { ...form, fields },
      title,
      body: builtIn ? A.expenseBody : body,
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
      leave: form.kind === "leave" ? { previewReady: !!preview.data && !preview.loading, deficit } : null,
    },
    meId,
    staff,
  );

  const submit = () =>
    action.run(async () => {
      let evidenceText: string | null = null;
      if (showReceipts && hasReceipts) {
        const pdf = await evidencePdf(
          receiptState.items.map((i) => ({ photo: i.photo, amount: i.amount })),
          resizePhoto,
        );
        evidenceText = bytesToBase64(pdf);
      } else if (evidence) {
        evidenceText = bytesToBase64(new Uint8Array(await evidence.file.arrayBuffer()));
      }
      const firstRow = effectiveRows[0] ?? {};
      const rowFields = form.fields.filter((f) => form.row_fields.includes(f.label));
      await submitDocument({
        title: title.trim(),
        body: builtIn ? A.expenseBody : body,
        values: fields.map((f) => firstRow[f.label] ?? ""),
        same_pregnancy: form.original_number === 17 && reapply,
        additional_rows: effectiveRows.slice(1).map((r) => rowFields.map((f) => r[f.label] ?? "")),
        evidence: evidenceText,
        form_id: form.id,
        form_version: form.version,
        approvers: line.approvers,
        executors: line.executors,
        recipients: line.recipients,
        leave:
          form.kind === "leave" ? { kind: leave.kind, start: leave.start, end: half ? leave.start : leave.end } : null,
      });
      receipts.reset();
      onSubmitted();
    });

  const mePerson = people(members).find((p) => p.id === meId);
  const unitName = unitChain(units, mePerson?.unitId ?? null).at(-1)?.name || mePerson?.department || "미배정";
  const nameOf = (id: string) => people(members).find((p) => p.id === id)?.name ?? "삭제된 사용자";
  const chosenLine = settings.lines.find((l) => sameLine(l, line))?.id ?? "";
  const dialogTitle = start.from ? A.resubmit : start.quick && isExpenseForm(form) ? A.quickExpense : A.newTitle;
  const sum = totals.complete && hasReceipts ? totals.sum : Number(effectiveRows[0]?.[total ?? ""] ?? 0) || 0;

  return (
    <Dialog form title={dialogTitle} onClose={onClose} wide>
      <Select
        label={A.form}
        value={form.id}
        onChange={changeForm}
        options={active.map((f) => [f.id, f.name] as const)}
      />
      <p>
        {unitName} · {mePerson?.name ?? me?.user.display_name ?? ""} {mePerson?.title ?? ""}
      </p>
      <p className="qw-hint">{today} 기안 · 번호는 상신 시 부여</p>
      <section aria-label="결재선">
        <div className="qw-row">
          <Select
            label={A.savedLine}
            value={chosenLine}
            onChange={(id) => {
              const l = settings.lines.find((x) => x.id === id);
              if (l)
                setLine({
                  approvers: fixed ? line.approvers : l.approvers,
                  executors: l.executors,
                  recipients: l.recipients,
                });
            }}
            options={[["", A.direct], ...settings.lines.map((l) => [l.id, (l.favorite ? "★ " : "") + l.name] as const)]}
          />
          <button type="button" className="secondary" onClick={() => setDesigning(true)}>
            {A.designLine}
          </button>
        </div>
        {route ? (
          <p>
            {route.roles.join(" → ")}
            {route.approvers.length === 0 ? " · 조직도에서 결재자를 모두 찾지 못했습니다. 순서대로 지정하세요." : ""}
            {line.approvers.length < route.roles.length
              ? ` 결재자 ${line.approvers.length} / ${route.roles.length}명 지정`
              : ""}
          </p>
        ) : null}
        <ol>
          {line.approvers.map((id, i) => (
            <li key={id}>
              {i + 1}차 결재 {nameOf(id)}
            </li>
          ))}
        </ol>
        {fixed && <p className="qw-hint">{A.fixedLine}</p>}
        <p>
          {"시행자\u3000"}
          {line.executors.map(nameOf).join(", ") || "—"}
        </p>
        <p>
          {"수신참조\u3000"}
          {line.recipients.map(nameOf).join(", ") || "—"}
        </p>
        {refusal === A.invalidLine && <p className="qw-error">{A.invalidLine}</p>}
      </section>
      <Input
        label={A.docTitle}
        required
        maxLength={150}
        placeholder={`${form.name} 제목`}
        value={title}
        onChange={setTitle}
      />
      {form.kind === "leave" && (
        <section aria-label="휴가">
          <Select
            label={A.leaveKind}
            value={leave.kind}
            onChange={(kind) => setLeave((l) => ({ ...l, kind }))}
            options={LEAVE_KINDS}
          />
          {half ? (
            <Input
              label={A.leaveDay}
              type="date"
              value={leave.start}
              onChange={(v) => setLeave((l) => ({ ...l, start: v, end: v }))}
            />
          ) : (
            <>
              <Input
                label={A.start}
                type="date"
                value={leave.start}
                onChange={(v) =>
                  setLeave((l) => ({ ...l, start: v, end: !l.end || l.end === l.start || l.end < v ? v : l.end }))
                }
              />
              <Input
                label={A.end}
                type="date"
                value={leave.end}
                onChange={(v) => setLeave((l) => ({ ...l, end: v }))}
              />
            </>
          )}
          <p className="qw-hint">{A.leaveHint1}</p>
          <p className="qw-hint">{A.leaveHint2}</p>
          {previewKey && preview.loading && <p>{KIT.loading}</p>}
          {preview.data && (
            <div data-testid="leave-preview">
              <p>
                신청 {preview.data.units / 2}일 · {deducting ? "연차 차감 예정" : "연차 차감 없음"}
              </p>
              {preview.data.periods.map((p) => (
                <p key={p.year}>
                  {p.year}년 시작 · 차감 {p.units / 2}일 / 사용 가능 {p.available / 2}일
                  {deducting && p.units > p.available ? " · 잔액 부족" : ""}
                </p>
              ))}
              <p>{exclusionsLine(preview.data.exclusions)}</p>
            </div>
          )}
          <Status error={preview.error} />
        </section>
      )}
      {form.original_number === 17 && (
        <Check label="같은 임신에 대한 단축근무 재신청" checked={reapply} onChange={setReapply} />
      )}
      <Sheet
        form={form}
        layout={layout}
        fields={
          builtIn && hasReceipts ? fields.filter((f) => !["적요", "금액(원)", "비고", total].includes(f.label)) : fields
        }
        rows={builtIn && hasReceipts ? [effectiveRows[0] ?? {}] : effectiveRows}
        onRows={(r) => setRows(builtIn && hasReceipts ? [{ ...rows[0], ...r[0] }] : r)}
        body={builtIn ? A.expenseBody : body}
        onBody={setBody}
      />
      {form.kind === "leave" && leave.kind === "maternity" && (
        <button type="button" className="secondary" onClick={() => setPrinting(true)}>
          출산전후휴가 급여등 신청서 작성 · 개인 인쇄용
        </button>
      )}
      {showReceipts ? (
        <ReceiptBlock list={receipts} expense={builtIn} />
      ) : (
        <EvidenceBlock
          required={evidenceRequired}
          evidence={evidence}
          onChange={setEvidence}
          hadEvidence={!!start.from?.has_evidence}
          problem={evidenceProblem}
        />
      )}
      {isExpenseForm(form) && (
        <div className="qw-voucher-foot">
          {sum > 0 && <p>{amountLine(sum)}</p>}
          <p>
            {"결의일 · 영수일\u3000"}
            {today}
          </p>
          <p>
            {"영수인\u3000"}
            {me?.user.display_name ?? "상신자"}
          </p>
        </div>
      )}
      <p className="qw-hint">{A.sensitive}</p>
      {refusal && refusal !== A.invalidLine && <p className="qw-hint">{refusal}</p>}
      <Status error={action.error} />
      <div className="vq-dialog-actions">
        <button type="button" className="secondary" onClick={onClose}>
          {A.cancel}
        </button>
        <button type="button" disabled={refusal !== null || action.busy} onClick={() => void submit()}>
          {action.busy ? A.submitting : A.submit}
        </button>
      </div>
      {designing && (
        <LineDialog
          initial={line}
          fixed={fixed}
          lines={settings.lines}
          onApply={setLine}
          onClose={() => setDesigning(false)}
        />
      )}
      {printing && (
        <PrintForm
          name={me?.user.display_name ?? ""}
          start={leave.start}
          end={leave.end}
          onClose={() => setPrinting(false)}
        />
      )}
    </Dialog>
  );
}

function EvidenceBlock({
  required,
  evidence,
  onChange,
  hadEvidence,
  problem,
}: {
  required: boolean;
  evidence: Evidence | null;
  onChange: (e: Evidence | null) => void;
  hadEvidence: boolean;
  problem: string | null;
}) {
  const id = "qw-evidence-file";
  return (
    <section aria-label="증빙">
      <h4>
        {required ? "의사 진단서" : "증빙 첨부"} <span className="vq-badge">{required ? "필수" : "선택"}</span>
      </h4>
      <p className="qw-hint">상신자와 결재자만 열람 가능</p>
      {evidence ? (
        <p>
          {evidence.name} ·{" "}
          {evidence.size > 4_194_304
            ? `${evidence.size} 바이트 · 4MB 초과`
            : evidence.size >= 1024 * 1024
              ? `${(evidence.size / 1024 / 1024).toFixed(1)}MB`
              : `${Math.ceil(evidence.size / 1024)}KB`}
        </p>
      ) : (
        <p>증빙 파일을 첨부하세요</p>
      )}
      <p className="qw-hint">PDF, PNG, JPG · 1개 · 최대 4MB</p>
      {hadEvidence && !evidence && <p className="qw-hint">기존 증빙이 필요하면 다시 첨부하세요.</p>}
      <label htmlFor={id} className="button secondary">
        {evidence ? "파일 교체" : "파일 선택"}
      </label>
      <input
        id={id}
        type="file"
        hidden
        accept=".pdf,.png,.jpg,.jpeg"
        onChange={(e) => {
          const f = e.target.files?.[0];
          e.target.value = "";
          if (f) onChange({ name: f.name, size: f.size, file: f });
        }}
      />
      {evidence && (
        <button type="button" className="secondary" onClick={() => onChange(null)}>
          첨부 해제
        </button>
      )}
      {problem && <p className="qw-error">{problem}</p>}
    </section>
  );
}
