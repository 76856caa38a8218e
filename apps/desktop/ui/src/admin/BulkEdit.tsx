import { useRef, useState } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import {
  BULK_COLUMNS,
  bulkChanges,
  cellError,
  changedFields,
  paste,
  saveRefusal,
  type BulkField,
  type BulkRow,
} from "./bulk";
import { changeEmploymentInBulk, type Employment } from "../data/admin";
import { normaliseHireDate } from "../model/hireDate";
import { Status, toggled } from "../ui/kit";
import { useChange } from "../data/query";
import { Check, Input } from "../ui/Field";
import { Dialog } from "../ui/Dialog";
import type { Person } from "../model/person";
import { unitChain } from "../model/org";
import { ADMIN, BULK as T } from "./texts";
import { Button } from "../ui/Button";

export function BulkEdit({
  people,
  employment,
  onClose,
}: {
  people: readonly Person[];
  employment: ReadonlyMap<string, Employment>;
  onClose: () => void;
}) {
  const units = useStore(workspace, (s) => s.orgUnits);
  const [rows, setRows] = useState<BulkRow[]>(() =>
    people.map((p) => {
      const e = employment.get(p.id);
      return {
        id: p.id,
        username: p.username,
        placed: !!p.unitId && units.some((u) => u.id === p.unitId),
        resignation: e?.resignation_date ?? null,
        current: {
          job_grade: p.grade,
          hire_date: e?.hire_date ?? "",
          title: p.title,
          phone: p.phone,
          mobile: p.mobile,
          display_name: p.name,
          department: p.department,
        },
        edits: {},
      };
    }),
  );
  const [checked, setChecked] = useState<Set<string>>(new Set());
  const [grade, setGrade] = useState("");
  const [autoNext, setAutoNext] = useState(true);
  const [notice, setNotice] = useState<string | null>(null);
  const action = useChange({ taken: ADMIN.nameTaken });
  const table = useRef<HTMLTableElement>(null);
  const focusCell = (r: number, c: number) =>
    table.current?.querySelector<HTMLInputElement>(`input[data-cell="${r}:${c}"]`)?.focus();

  const edit = (r: number, field: BulkField, v: string) =>
    setRows((rs) => rs.map((row, i) => (i === r ? { ...row, edits: { ...row.edits, [field]: v } } : row)));

  const refusal = saveRefusal(rows);
  const changes = bulkChanges(rows);
  const save = () =>
    action.run(async () => {
      await changeEmploymentInBulk(changes);
      setRows((rs) =>
        rs.map((r) => ({
          ...r,
          current: Object.fromEntries(
            Object.entries(r.current).map(([k, v]) => {
              const f = k as keyof BulkRow["current"];
              if (!changedFields(r).includes(f)) return [k, v];
              const t = r.edits[f]!.trim();
              return [k, f === "hire_date" ? (normaliseHireDate(t) ?? t) : t];
            }),
          ) as BulkRow["current"],
          edits: {},
        })),
      );
      return T.saved(changes.length);
    });

  return (
    <Dialog form title={T.title(rows.length)} onClose={onClose} wide>
      <p className="qw-hint">{T.pasteHint}</p>
      <p className="qw-hint">{T.moveHint}</p>
      <Check label={T.autoNext} checked={autoNext} onChange={setAutoNext} />
      <div className="qw-row">
        <Input label={T.common} value={grade} maxLength={40} onChange={setGrade} />
        <Button
          disabled={checked.size === 0 || grade.trim() === ""}
          onClick={() => {
            setRows((rs) =>
              rs.map((r) => (checked.has(r.id) ? { ...r, edits: { ...r.edits, job_grade: grade.trim() } } : r)),
            );
            setNotice(T.applied);
          }}
        >
          {T.apply(checked.size)}
        </Button>
      </div>
      <Status error={notice && notice !== T.applied ? notice : null} note={notice === T.applied ? notice : null} />
      <table className="qw-sheet" ref={table}>
        <thead>
          <tr>
            <th />
            <th>{T.name}</th>
            {BULK_COLUMNS.map((c) => (
              <th key={c.field}>{c.label}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row, r) => (
            <tr key={row.id} data-testid="bulk-row">
              <td>
                <input
                  type="checkbox"
                  aria-label={"@" + row.username}
                  checked={checked.has(row.id)}
                  onChange={(e) => setChecked((s) => toggled(s, row.id, e.target.checked))}
                />
              </td>
              <td>
                {row.current.display_name} @{row.username}
              </td>
              {BULK_COLUMNS.map((col, c) => {
                if (col.field === "department" && row.placed) {
                  const path = unitChain(units, people[r]?.unitId ?? null);
                  return <td key={col.field}>{T.fromChart(path[path.length - 1]?.name ?? "")}</td>;
                }
                const value = row.edits[col.field] ?? row.current[col.field];
                const err = cellError(row, col.field);
                const changed = changedFields(row).includes(col.field);
                return (
                  <td key={col.field} className={changed ? "qw-changed" : undefined}>
                    <input
                      data-cell={`${r}:${c}`}
                      aria-label={`@${row.username} ${col.label}`}
                      className={err ? "qw-bad" : undefined}
                      title={err ?? (col.field === "hire_date" ? T.hireFormat : undefined)}
                      value={value}
                      onChange={(e) => {
                        const v = e.target.value;
                        edit(r, col.field, v);
                        if (col.field === "hire_date" && autoNext && /^\d{8}$/.test(v) && normaliseHireDate(v))
                          focusCell(r + 1, c);
                      }}
                      onKeyDown={(e) => {
                        if ((e.key === "Enter" && !e.shiftKey) || e.key === "ArrowDown") {
                          e.preventDefault();
                          focusCell(r + 1, c);
                        } else if ((e.key === "Enter" && e.shiftKey) || e.key === "ArrowUp") {
                          e.preventDefault();
                          focusCell(r - 1, c);
                        }
                      }}
                      onPaste={(e) => {
                        const text = e.clipboardData.getData("text/plain");
                        if (!/[\t\n]/.test(text.replace(/\r?\n$/, ""))) return;
                        e.preventDefault();
                        const out = paste(rows, { row: r, col: c }, text);
                        if ("error" in out) setNotice(out.error);
                        else {
                          setRows(out.rows);
                          setNotice(null);
                        }
                      }}
                    />
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
      <Status error={refusal || action.error} note={action.note} />
      <div className="vq-dialog-actions">
        <Button primary disabled={refusal !== null || action.busy} onClick={() => void save()}>
          {action.busy ? T.saving : T.save(changes.length)}
        </Button>
      </div>
    </Dialog>
  );
}
