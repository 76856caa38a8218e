import type { ExportScope, OrgExportProps } from "../store/slots";
import type { ExportFormat } from "./contacts";
import { unitPath } from "../model/org";
import { EXPORT as T, FORMATS } from "./texts";
import { ConfirmFooter } from "../ui/Button";
import { Dialog } from "../ui/Dialog";
import { useExport, type Encoding } from "./useExport";
import "./menus.css";

export function ExportDialog(props: OrgExportProps) {
  const { fromSearch, onClose } = props;
  const x = useExport(props);
  const { units, byId, scope, choices, parts, current, contacts, part, busy, message } = x;
  const { format } = choices;

  return (
    <Dialog title={T.title} onClose={onClose} form>
      <div className="qm-form-body">
        <label>
          {T.scope}
          <select value={scope} onChange={(e) => x.chooseScope(e.currentTarget.value as ExportScope)}>
            <option value="all">{T.all}</option>
            {fromSearch && <option value="search">{T.search}</option>}
            {units.map((u) => (
              <option key={u.id} value={`unit:${u.id}`}>
                {unitPath(byId, u.id)}
              </option>
            ))}
            <option value="none">{T.unassigned}</option>
          </select>
        </label>
        {x.unitHasSubs && (
          <label>
            <input type="checkbox" checked={x.withSubs} onChange={(e) => x.setWithSubs(e.currentTarget.checked)} />
            {T.subUnits}
          </label>
        )}
        <label>
          {T.format}
          <select value={format} onChange={(e) => x.chooseFormat(e.currentTarget.value as ExportFormat)}>
            {FORMATS.map(([v, l]) => (
              <option key={v} value={v}>
                {l}
              </option>
            ))}
          </select>
        </label>
        {format === "excel" && <p className="qm-hint">{T.excelHint}</p>}
        {format === "csv" && <p className="qm-hint">{T.csvHint}</p>}
        {format === "google" && <p className="qm-hint">{T.googleSplit}</p>}
        {x.outlook && (
          <label>
            {T.language}
            <select
              value={choices.english ? "en" : "ko"}
              onChange={(e) => x.choose({ english: e.currentTarget.value === "en" })}
            >
              <option value="ko">{T.korean}</option>
              <option value="en">{T.english}</option>
            </select>
          </label>
        )}
        {x.outlook && format !== "outlook" && (
          <label>
            {T.encoding}
            <select
              value={choices.encoding}
              onChange={(e) => x.choose({ encoding: e.currentTarget.value as Encoding })}
            >
              <option value="csv">{T.utf8}</option>
              <option value="cp949">{T.cp949}</option>
            </select>
          </label>
        )}
        {format === "google" && (
          <label>
            {T.googleLabel}
            <input maxLength={100} value={choices.label} onChange={(e) => x.choose({ label: e.currentTarget.value })} />
          </label>
        )}
        {parts.length > 1 && (
          <label>
            {T.parts}
            <select value={part} onChange={(e) => x.setPart(Number(e.currentTarget.value))}>
              {parts.map((p, i) => (
                <option key={i} value={i}>
                  {T.part(i + 1, parts.length, i * 3000 + 1, i * 3000 + p.length)}
                </option>
              ))}
            </select>
          </label>
        )}
        <label>
          {T.company}
          <input
            maxLength={100}
            value={choices.company}
            onChange={(e) => x.choose({ company: e.currentTarget.value })}
          />
        </label>
        <p>
          {contacts.length === 0
            ? T.empty
            : T.count(contacts.length) + (parts.length > 1 ? T.partCount(current.length) : "")}
        </p>
        <p className="qm-hint">{T.fields}</p>
        <label>
          <input
            type="checkbox"
            checked={choices.phone}
            onChange={(e) => x.choose({ phone: e.currentTarget.checked })}
          />
          {T.phone(contacts.filter((c) => c.phone).length)}
        </label>
        <label>
          <input
            type="checkbox"
            checked={choices.mobile}
            onChange={(e) => x.choose({ mobile: e.currentTarget.checked })}
          />
          {T.mobile(contacts.filter((c) => c.mobile).length)}
        </label>
        <p className="qm-hint">{T.note}</p>
        {message && <p role="status">{message}</p>}
      </div>
      <ConfirmFooter action={busy ? T.saving : T.save} onConfirm={() => void x.save()} onCancel={onClose} busy={busy} />
    </Dialog>
  );
}
