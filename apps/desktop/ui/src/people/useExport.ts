// The state of the contacts export: who is in it, in which format and with which fields, which
// part of a long list is next, and the saving of one part after another.
import { useMemo, useState } from "react";
import { saveOrgExport } from "../contract/commands";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import type { Member, OrgUnit } from "../model/types";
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
import { showToast } from "../store/toast";
import { EXPORT as T } from "./texts";

export type Encoding = "csv" | "cp949";

/** What the user chose about the file: its format, its texts and the fields it carries. */
export interface ExportChoices {
  format: ExportFormat;
  encoding: Encoding;
  english: boolean;
  company: string;
  label: string;
  phone: boolean;
  mobile: boolean;
}

const FIRST_CHOICES: ExportChoices = {
  format: "excel",
  encoding: "csv",
  english: false,
  company: DEFAULT_COMPANY,
  label: DEFAULT_GOOGLE_LABEL,
  phone: true,
  mobile: false,
};

/** Whether a member of `unitId` is inside `root`: in it, or (with `withSubs`) in a unit under it. */
function insideUnit(byId: Map<string, OrgUnit>, root: string, unitId: string | null | undefined, withSubs: boolean) {
  const seen = new Set<string>();
  for (
    let cur = unitId ? byId.get(unitId) : undefined;
    cur && !seen.has(cur.id);
    cur = cur.parent_id ? byId.get(cur.parent_id) : undefined
  ) {
    if (cur.id === root) return true;
    if (!withSubs) return false;
    seen.add(cur.id);
  }
  return false;
}

/** The members a scope takes: the search's, those of no known unit, those of a unit, or everyone. */
function membersOf(
  scope: ExportScope,
  found: Member[],
  all: Member[],
  byId: Map<string, OrgUnit>,
  withSubs: boolean,
): Member[] {
  if (scope === "search") return found;
  if (scope === "none") return all.filter((m) => !m.profile.org_unit_id || !byId.has(m.profile.org_unit_id));
  if (scope.startsWith("unit:")) {
    const root = scope.slice(5);
    return all.filter((m) => insideUnit(byId, root, m.profile.org_unit_id, withSubs));
  }
  return all;
}

export function useExport({ members, fromSearch, scope: initialScope, onClose }: OrgExportProps) {
  const units = useStore(workspace, (s) => s.orgUnits);
  const everyone = useStore(workspace, (s) => s.members);
  const byId = useMemo(() => new Map(units.map((u) => [u.id, u])), [units]);
  const [scope, setScope] = useState<ExportScope>(initialScope ?? (fromSearch ? "search" : "all"));
  const [withSubs, setWithSubs] = useState(true);
  const [choices, setChoices] = useState(FIRST_CHOICES);
  const [part, setPart] = useState(0);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);

  const contacts = useMemo(
    () => contactsOf(membersOf(scope, members, Object.values(everyone), byId, withSubs), byId),
    [scope, members, everyone, byId, withSubs],
  );
  const parts = choices.format === "google" ? googleParts(contacts) : [contacts];
  const current = parts[Math.min(part, parts.length - 1)] ?? [];
  const { format } = choices;
  const outlook = format === "outlook" || format === "classic" || format === "legacy";

  const choose = (change: Partial<ExportChoices>) => setChoices((c) => ({ ...c, ...change }));
  // another scope or format makes other parts: the first is next again
  const chooseScope = (s: ExportScope) => {
    setScope(s);
    setPart(0);
  };
  const chooseFormat = (f: ExportFormat) => {
    choose({ format: f, encoding: encodingFor(f) });
    setPart(0);
  };
  const unitHasSubs = scope.startsWith("unit:") && units.some((u) => u.parent_id === scope.slice(5));

  const save = async () => {
    if (contacts.length === 0) {
      setMessage(T.empty);
      return;
    }
    setBusy(true);
    setMessage(null);
    try {
      const { company, english, phone, mobile, label, encoding } = choices;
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

  return {
    units,
    byId,
    scope,
    chooseScope,
    unitHasSubs,
    withSubs,
    setWithSubs,
    choices,
    choose,
    chooseFormat,
    outlook,
    contacts,
    parts,
    current,
    part,
    setPart,
    busy,
    message,
    save,
  };
}
