import { useMemo, useState } from "react";
import { saveOrgExport } from "../contract/commands";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import type { Member } from "../model/types";
import type { ExportScope, OrgExportProps } from "../store/slots";
import { errorText } from "../store/nav";
import {
  contactsOf,
  DEFAULT_COMPANY,
  DEFAULT_GOOGLE_LABEL,
  encodingFor,
  exportParts,
  googleParts,
  type ExportFormat,
} from "./contacts";
import { unitPath } from "../model/org";
import { showToast } from "../store/toast";
import { EXPORT as T, FORMATS } from "./texts";
import { ConfirmFooter } from "../ui/Button";
import { Dialog } from "../ui/Dialog";
import "./menus.css";

type Scope = ExportScope;

export function ExportDialog({ members, fromSearch, scope: initialScope, onClose }: OrgExportProps) {
  const units = useStore(workspace, (s) => s.orgUnits);
  const everyone = useStore(workspace, (s) => s.members);
  const byId = useMemo(() => new Map(units.map((u) => [u.id, u])), [units]);
  const [scope, setScope] = useState<Scope>(initialScope ?? (fromSearch ? "search" : "all"));
  const [withSubs, setWithSubs] = useState(true);
  const [format, setFormat] = useState<ExportFormat>("excel");
  const [encoding, setEncoding] = useState<"csv" | "cp949">("csv");
  const [english, setEnglish] = useState(false);
  const [company, setCompany] = useState(DEFAULT_COMPANY);
  const [label, setLabel] = useState(DEFAULT_GOOGLE_LABEL);
  const [phone, setPhone] = useState(true);
  const [mobile, setMobile] = useState(false);
  const [part, setPart] = useState(0);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  const contacts = useMemo(() => {
    const all = Object.values(everyone);
    let chosen: Member[];
    if (scope === "search") chosen = members;
    else if (scope === "none") chosen = all.filter((m) => !m.profile.org_unit_id || !byId.has(m.profile.org_unit_id));
    else if (scope.startsWith("unit:")) {
      const id = scope.slice(5);
      const inside = (u: string | null | undefined): boolean => {
        const seen = new Set<string>();
        for (
          let cur = u ? byId.get(u) : undefined;
          cur && !seen.has(cur.id);
          cur = cur.parent_id ? byId.get(cur.parent_id) : undefined
        ) {
          if (cur.id === id) return true;
          if (!withSubs) return false;
          seen.add(cur.id);
        }
        return false;
      };
      chosen = all.filter((m) => inside(m.profile.org_unit_id));
    } else chosen = all;
    return contactsOf(chosen, byId);
  }, [scope, members, everyone, byId, withSubs]);

  const parts = format === "google" ? googleParts(contacts) : [contacts];
  const current = parts[Math.min(part, parts.length - 1)] ?? [];
  const outlook = format === "outlook" || format === "classic" || format === "legacy";

  const save = async () => {
    if (contacts.length === 0) {
      setMessage(T.empty);
      return;
    }
    setBusy(true);
    setMessage(null);
    try {
      const opts = { format, company, english, phone, mobile, googleLabel: label };
      const all = await exportParts(current, opts, encoding);
      const out = all[0]!;
      const saved = await saveOrgExport({
        format: out.format,
        content: out.content,
        ...(parts.length > 1 ? { part: part + 1 } : {}),
      });
      if (saved && part + 1 < parts.length) {
        setMessage(T.saved(out.count));
        setPart(part + 1);
      } else if (saved) {
        // the dialog goes with the last part: the count is told where it stays in view
        showToast({ text: T.saved(out.count) });
        onClose();
      }
    } catch (e) {
      setMessage(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog title={T.title} onClose={onClose} form>
      <div className="qm-form-body">
        <label>
          {T.scope}
          <select
            value={scope}
            onChange={(e) => {
              setScope(e.currentTarget.value as Scope);
              setPart(0);
            }}
          >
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
        {scope.startsWith("unit:") && units.some((u) => u.parent_id === scope.slice(5)) && (
          <label>
            <input type="checkbox" checked={withSubs} onChange={(e) => setWithSubs(e.currentTarget.checked)} />
            {T.subUnits}
          </label>
        )}
        <label>
          {T.format}
          <select
            value={format}
            onChange={(e) => {
              const f = e.currentTarget.value as ExportFormat;
              setFormat(f);
              setEncoding(encodingFor(f));
              setPart(0);
            }}
          >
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
        {outlook && (
          <label>
            {T.language}
            <select value={english ? "en" : "ko"} onChange={(e) => setEnglish(e.currentTarget.value === "en")}>
              <option value="ko">{T.korean}</option>
              <option value="en">{T.english}</option>
            </select>
          </label>
        )}
        {outlook && format !== "outlook" && (
          <label>
            {T.encoding}
            <select value={encoding} onChange={(e) => setEncoding(e.currentTarget.value as "csv" | "cp949")}>
              <option value="csv">{T.utf8}</option>
              <option value="cp949">{T.cp949}</option>
            </select>
          </label>
        )}
        {format === "google" && (
          <label>
            {T.googleLabel}
            <input maxLength={100} value={label} onChange={(e) => setLabel(e.currentTarget.value)} />
          </label>
        )}
        {parts.length > 1 && (
          <label>
            {T.parts}
            <select value={part} onChange={(e) => setPart(Number(e.currentTarget.value))}>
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
          <input maxLength={100} value={company} onChange={(e) => setCompany(e.currentTarget.value)} />
        </label>
        <p>
          {contacts.length === 0
            ? T.empty
            : T.count(contacts.length) + (parts.length > 1 ? T.partCount(current.length) : "")}
        </p>
        <p className="qm-hint">{T.fields}</p>
        <label>
          <input type="checkbox" checked={phone} onChange={(e) => setPhone(e.currentTarget.checked)} />
          {T.phone(contacts.filter((c) => c.phone).length)}
        </label>
        <label>
          <input type="checkbox" checked={mobile} onChange={(e) => setMobile(e.currentTarget.checked)} />
          {T.mobile(contacts.filter((c) => c.mobile).length)}
        </label>
        <p className="qm-hint">{T.note}</p>
        {message && <p role="status">{message}</p>}
      </div>
      <ConfirmFooter action={busy ? T.saving : T.save} onConfirm={() => void save()} onCancel={onClose} busy={busy} />
    </Dialog>
  );
}
