import { useState } from "react";
import { Head, Search } from "../ui/kit";
import { Dialog } from "../ui/Dialog";
import { Select } from "../ui/Field";
import { layoutOf } from "./layouts";
import { BENEFIT_CATEGORY, CATEGORIES, LEAVE_KINDS, type ApprovalForm } from "./model";
import type { DraftStart } from "./Drafting";
import { PICKER } from "./texts";
import { PRINT_TITLE } from "./leave/PrintForm";

const compact = (t: string) => t.replace(/\s+/g, "").toLowerCase();
const LEAVE_ENTRIES = ["prenatal", "sick", "maternity"] as const;

/** Picks the form of a new document among the active forms (and the leave kinds with their own sheets). */
export function FormPicker({
  forms,
  onPick,
  onPrint,
  onClose,
}: {
  forms: readonly ApprovalForm[];
  onPick: (start: DraftStart) => void;
  onPrint: () => void;
  onClose: () => void;
}) {
  const [category, setCategory] = useState("");
  const [q, setQ] = useState("");
  const query = compact(q);
  const matches = (title: string, extra = "") =>
    !query || compact(title).includes(query) || compact(extra).includes(query);
  const shown = forms.filter((f) => (!category || f.category === category) && matches(f.name));
  const leave = forms.find((f) => f.kind === "leave");
  const kinds = new Map(LEAVE_KINDS);
  const leaveEntries =
    leave && (!category || leave.category === category)
      ? LEAVE_ENTRIES.map((k) => ({ kind: k, title: layoutOf(leave, k).sheetTitle ?? kinds.get(k) ?? k })).filter((e) =>
          matches(e.title, kinds.get(e.kind)),
        )
      : [];
  const benefit = !!leave && (!category || category === BENEFIT_CATEGORY) && matches(PRINT_TITLE);
  const nothing = shown.length === 0 && leaveEntries.length === 0 && !benefit;
  return (
    <Dialog form title={PICKER.title} onClose={onClose} wide>
      <div className="qw-row">
        <Select
          label={PICKER.category}
          value={category}
          onChange={setCategory}
          options={[["", PICKER.allCategories], ...CATEGORIES.map((c) => [c, c] as const)]}
        />
        <Search label={PICKER.search} value={q} onChange={setQ} />
      </div>
      {nothing ? (
        <p>{PICKER.none}</p>
      ) : (
        <table className="qw-sheet">
          <Head cols={PICKER.columns} />
          <tbody>
            {shown.map((f) => (
              <tr key={f.id}>
                <td>{f.original_number ?? "—"}</td>
                <td>{f.category}</td>
                <td>
                  <button type="button" className="link" onClick={() => onPick({ formId: f.id })}>
                    {f.name}
                  </button>
                </td>
                <td>{f.registered_on ?? ""}</td>
              </tr>
            ))}
            {leave &&
              leaveEntries.map((e) => (
                <tr key={e.kind}>
                  <td>—</td>
                  <td>{leave.category}</td>
                  <td>
                    <button
                      type="button"
                      className="link"
                      onClick={() => onPick({ formId: leave.id, leaveKind: e.kind })}
                    >
                      {e.title}
                    </button>
                  </td>
                  <td>{leave.registered_on ?? ""}</td>
                </tr>
              ))}
            {benefit && (
              <tr>
                <td>—</td>
                <td>{BENEFIT_CATEGORY}</td>
                <td>
                  <button type="button" className="link" onClick={onPrint}>
                    {PRINT_TITLE}
                  </button>{" "}
                  <span className="qw-hint">{PICKER.printOnly}</span>
                </td>
                <td />
              </tr>
            )}
          </tbody>
        </table>
      )}
    </Dialog>
  );
}
