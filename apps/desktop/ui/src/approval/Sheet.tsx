import type { ApprovalForm, FormField } from "./model";
import { groupSections, type Layout } from "./layouts";
import { Input, Select } from "../ui/Field";
import { A, SHEET } from "./texts";
import { PURCHASE_FIELDS as P } from "./fields";

export const MAX_ROWS = 50;

/** For template 7: the quantity times the unit price fills the estimate. */
export function withEstimates(form: ApprovalForm, row: Record<string, string>): Record<string, string> {
  if (form.original_number !== 7 || !form.fields.some((f) => f.label === P.estimate && f.kind === "number")) return row;
  const q = Number(row[P.quantity]),
    p = Number(row[P.unitPrice]);
  if (!row[P.quantity] || !row[P.unitPrice] || !Number.isFinite(q) || !Number.isFinite(p)) return row;
  return { ...row, [P.estimate]: String(Math.round(q * p)) };
}

function FieldInput({
  f,
  value,
  onChange,
  label,
}: {
  f: FormField;
  value: string;
  onChange: (v: string) => void;
  label: string;
}) {
  if (f.kind === "select")
    return (
      <Select
        label={f.required ? label + " *" : label}
        value={value}
        onChange={onChange}
        options={[["", A.choose], ...(f.options ?? []).map((o) => [o, o] as const)]}
      />
    );
  return (
    <Input
      label={label}
      required={f.required}
      value={value}
      onChange={onChange}
      multiline={f.kind === "textarea"}
      maxLength={f.kind === "textarea" ? 4000 : 250}
      type={f.kind === "date" ? "date" : f.kind === "time" ? "time" : f.kind === "number" ? "number" : "text"}
    />
  );
}

/** The form sheet: the first row shows every field, each further row only the row fields. */
export function Sheet({
  form,
  layout,
  fields,
  rows,
  onRows,
  body,
  onBody,
}: {
  form: ApprovalForm;
  layout: Layout;
  fields: FormField[];
  rows: Record<string, string>[];
  onRows: (rows: Record<string, string>[]) => void;
  body: string;
  onBody: (b: string) => void;
}) {
  const rowFields = fields.filter((f) => form.row_fields.includes(f.label));
  const item = layout.item ?? SHEET.item;
  const set = (i: number, label: string, v: string) =>
    onRows(rows.map((r, j) => (j === i ? withEstimates(form, { ...r, [label]: v }) : r)));
  const estimate = rows.reduce((s, r) => s + (Number(r[P.estimate]) || 0), 0);
  const fee = Number(rows[0]?.[P.fee]) || 0;
  return (
    <div className="qw-form-sheet">
      {layout.sheetTitle && <h3>{layout.sheetTitle}</h3>}
      {layout.note && <p className="qw-hint">{layout.note}</p>}
      {rows.map((row, i) => {
        const sections = groupSections(i === 0 ? fields : rowFields, layout);
        return sections.map((sec) => {
          const repeated = sec.fields.some((f) => form.row_fields.includes(f.label));
          return (
            <fieldset key={`${i}:${sec.title}`}>
              <legend>
                {sec.title}
                {repeated && rowFields.length > 0 ? ` ${i + 1}` : ""}
              </legend>
              {sec.fields.map((f) => (
                <FieldInput
                  key={f.label}
                  f={f}
                  label={i === 0 ? f.label : `${f.label} ${i + 1}`}
                  value={row[f.label] ?? ""}
                  onChange={(v) => set(i, f.label, v)}
                />
              ))}
              {repeated && i > 0 && (
                <button type="button" className="secondary" onClick={() => onRows(rows.filter((_, j) => j !== i))}>
                  {SHEET.remove(item)}
                </button>
              )}
            </fieldset>
          );
        });
      })}
      {rowFields.length > 0 && rows.length < MAX_ROWS && (
        <button type="button" className="secondary" onClick={() => onRows([...rows, {}])}>
          {SHEET.add(item)}
        </button>
      )}
      {form.original_number === 7 && <p>{SHEET.estimate(estimate + fee, fee > 0)}</p>}
      <Input label={layout.body} required multiline maxLength={20000} value={body} onChange={onBody} />
    </div>
  );
}
