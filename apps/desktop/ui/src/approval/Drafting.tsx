// The dialog a new approval document is written in; what it holds and checks lives in draft.ts.
import { useState } from "react";
import { Status } from "../ui/kit";
import { Check, Input, Select } from "../ui/Field";
import { Dialog } from "../ui/Dialog";
import { useDraft, SHORTER_HOURS_FORM, type DraftStart } from "./draft";
import { EvidenceBlock, LeaveSection, LineSection, VoucherFoot } from "./DraftParts";
import { LineDialog } from "./Designer";
import { isExpenseForm } from "./layouts";
import { PrintForm } from "./leave/PrintForm";
import type { ApprovalSettings } from "./model";
import { ReceiptBlock } from "./receipts/ReceiptBlock";
import { Sheet } from "./Sheet";
import { A, DRAFT } from "./texts";

export type { DraftStart } from "./draft";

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
  const draft = useDraft(settings, start, onSubmitted);
  const { form, writer, leave, evidence, action, refusal } = draft;
  const [designing, setDesigning] = useState(false);
  const [printing, setPrinting] = useState(false);
  const dialogTitle = start.from ? A.resubmit : start.quick && isExpenseForm(form) ? A.quickExpense : A.newTitle;

  return (
    <Dialog form title={dialogTitle} onClose={onClose} wide>
      <Select
        label={A.form}
        value={form.id}
        onChange={draft.changeForm}
        options={draft.active.map((f) => [f.id, f.name] as const)}
      />
      <p>
        {writer.unit} · {writer.name} {writer.title}
      </p>
      <p className="qw-hint">{DRAFT.drafted(draft.today)}</p>
      <LineSection draft={draft} lines={settings.lines} onDesign={() => setDesigning(true)} />
      <Input
        label={A.docTitle}
        required
        maxLength={150}
        placeholder={DRAFT.titlePlaceholder(form.name)}
        value={draft.title}
        onChange={draft.setTitle}
      />
      {leave && <LeaveSection leave={leave} />}
      {form.original_number === SHORTER_HOURS_FORM && (
        <Check label={DRAFT.reapply} checked={draft.reapply} onChange={draft.setReapply} />
      )}
      <Sheet
        form={form}
        layout={draft.layout}
        fields={draft.sheet.fields}
        rows={draft.sheet.rows}
        onRows={draft.sheet.onRows}
        body={draft.body}
        onBody={draft.setBody}
      />
      {leave?.days.kind === "maternity" && (
        <button type="button" className="secondary" onClick={() => setPrinting(true)}>
          {DRAFT.printForm}
        </button>
      )}
      {draft.showReceipts ? (
        <ReceiptBlock list={draft.receipts} expense={draft.builtIn} />
      ) : (
        <EvidenceBlock
          required={evidence.required}
          evidence={evidence.value}
          onChange={evidence.set}
          hadEvidence={!!start.from?.has_evidence}
          problem={evidence.problem}
        />
      )}
      {isExpenseForm(form) && <VoucherFoot sum={draft.sum} today={draft.today} receiver={writer.displayName} />}
      <p className="qw-hint">{A.sensitive}</p>
      {refusal && refusal !== A.invalidLine && <p className="qw-hint">{refusal}</p>}
      <Status error={action.error} />
      <div className="vq-dialog-actions">
        <button type="button" className="secondary" onClick={onClose}>
          {A.cancel}
        </button>
        <button type="button" disabled={refusal !== null || action.busy} onClick={() => void draft.submit()}>
          {action.busy ? A.submitting : A.submit}
        </button>
      </div>
      {designing && (
        <LineDialog
          initial={draft.line}
          fixed={draft.fixed}
          lines={settings.lines}
          onApply={draft.setLine}
          onClose={() => setDesigning(false)}
        />
      )}
      {printing && leave && (
        <PrintForm
          name={writer.displayName}
          start={leave.days.start}
          end={leave.days.end}
          onClose={() => setPrinting(false)}
        />
      )}
    </Dialog>
  );
}
