// The members sheet of the bulk editor: its columns, cell checks, pasting and the changes
// a save sends.
import { normaliseHireDate } from "../model/hireDate";
import { SHEET } from "./texts";

export type BulkField = "job_grade" | "hire_date" | "title" | "phone" | "mobile" | "display_name" | "department";

export const BULK_COLUMNS: readonly { field: BulkField; label: string; limit: number }[] = [
  { field: "job_grade", label: SHEET.columns.job_grade, limit: 40 },
  { field: "hire_date", label: SHEET.columns.hire_date, limit: 10 },
  { field: "title", label: SHEET.columns.title, limit: 80 },
  { field: "phone", label: SHEET.columns.phone, limit: 40 },
  { field: "mobile", label: SHEET.columns.mobile, limit: 40 },
  { field: "display_name", label: SHEET.columns.display_name, limit: 64 },
  { field: "department", label: SHEET.columns.department, limit: 80 },
];

export const BULK_MAX = 500;

export interface BulkRow {
  id: string;
  username: string;
  /** the member is placed in the organisation chart: the department cell is not editable */
  placed: boolean;
  resignation: string | null;
  current: Record<BulkField, string>;
  edits: Partial<Record<BulkField, string>>;
}

const hasControl = (v: string) => Array.from(v).some((c) => c.charCodeAt(0) < 0x20 || c.charCodeAt(0) === 0x7f);

/** The cell's error, or null. */
export function cellError(row: BulkRow, field: BulkField): string | null {
  const v = row.edits[field];
  if (v === undefined || v.trim() === row.current[field].trim()) return null;
  const col = BULK_COLUMNS.find((c) => c.field === field)!;
  const at = "@" + row.username;
  if (field === "hire_date") {
    if (v.trim() === "") return null;
    const d = normaliseHireDate(v);
    if (!d) return SHEET.badHireDate(at);
    if (row.resignation && d > row.resignation) return SHEET.hireAfterResignation(at);
    return null;
  }
  if (Array.from(v).length > col.limit || hasControl(v)) return SHEET.tooLong(at, col.label, col.limit);
  return null;
}

/** The value a changed cell is saved as (a hire date normalised). */
function savedValue(field: BulkField, v: string): string {
  const t = v.trim();
  return field === "hire_date" ? (normaliseHireDate(t) ?? t) : t;
}

export function changedFields(row: BulkRow): BulkField[] {
  return BULK_COLUMNS.map((c) => c.field).filter((f) => {
    const v = row.edits[f];
    if (v === undefined || (f === "department" && row.placed)) return false;
    return savedValue(f, v) !== row.current[f].trim();
  });
}

export function sheetErrors(rows: readonly BulkRow[]): string[] {
  return rows.flatMap((r) => BULK_COLUMNS.map((c) => cellError(r, c.field)).filter((e): e is string => !!e));
}

/** The PUT body: every changed member with, per changed field, its previous and new value. */
export function bulkChanges(rows: readonly BulkRow[]): Record<string, unknown>[] {
  return rows
    .map((r) => {
      const fields = changedFields(r);
      if (fields.length === 0) return null;
      const out: Record<string, unknown> = { id: r.id };
      for (const f of fields) out[f] = { previous: r.current[f], value: savedValue(f, r.edits[f]!) };
      return out;
    })
    .filter((x): x is Record<string, unknown> => x !== null);
}

export const PASTE_OUTSIDE = SHEET.pasteOutside;

/** Splits clipboard text into rows of tab-separated cells (a final line break ignored). */
export function parseClipboard(text: string): string[][] {
  const lines = text.replace(/\r\n?/g, "\n").split("\n");
  if (lines.length > 1 && lines[lines.length - 1] === "") lines.pop();
  return lines.map((l) => l.split("\t"));
}

/** Fills the sheet from a cell; empty pasted cells keep the value. Returns new rows or an error. */
export function paste(
  rows: readonly BulkRow[],
  at: { row: number; col: number },
  text: string,
): { rows: BulkRow[] } | { error: string } {
  const block = parseClipboard(text);
  const width = Math.max(...block.map((r) => r.length));
  if (at.row + block.length > rows.length || at.col + width > BULK_COLUMNS.length) return { error: PASTE_OUTSIDE };
  const out = rows.map((r) => ({ ...r, edits: { ...r.edits } }));
  for (let i = 0; i < block.length; i++) {
    const row = out[at.row + i]!;
    for (let j = 0; j < block[i]!.length; j++) {
      const cell = block[i]![j]!;
      if (cell === "") continue;
      const field = BULK_COLUMNS[at.col + j]!.field;
      if (field === "department" && row.placed) return { error: SHEET.departmentFromChart("@" + row.username) };
      row.edits[field] = cell;
    }
  }
  return { rows: out };
}

/** The save refusal for the current sheet, or null when it may be saved. */
export function saveRefusal(rows: readonly BulkRow[]): string | null {
  if (sheetErrors(rows).length > 0) return sheetErrors(rows)[0]!;
  const n = bulkChanges(rows).length;
  if (n > BULK_MAX) return SHEET.tooMany(BULK_MAX);
  return n === 0 ? "" : null;
}
