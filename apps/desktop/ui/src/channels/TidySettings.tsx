// The manager's tab of automatic tidying: whether the sidebar sorts channels into folders by
// use, and from how many channels and after how many days.
import { useState } from "react";
import { DEFAULT_RULES, type FolderRules } from "../model/folders";
import { folderStore, setFolderRules } from "../store/folders";
import { useStore } from "../store/store";
import { MANAGER as T } from "./texts";
import { RULE_MAX, rulesToSave } from "./tidy";

/** The number fields: which rule, its label and its unit. */
const NUMBERS: [keyof Omit<FolderRules, "enabled">, string, string][] = [
  ["threshold", T.threshold, T.countAtLeast],
  ["frequent", T.frequent, T.countUpTo],
  ["inactive", T.inactive, T.daysAtLeast],
  ["archive", T.archive, T.daysAtLeast],
];

export function TidySettings() {
  const saved = useStore(folderStore, (s) => s.rules);
  const [form, setForm] = useState<FolderRules>(saved);
  const [note, setNote] = useState<string | null>(null);
  const save = () => {
    const r = rulesToSave(form, saved, T.archiveError);
    if (!r.ok) {
      setNote(r.error);
      return;
    }
    setNote(setFolderRules(r.rules) ? T.saved : T.storageFailed);
    setForm(r.rules);
  };
  return (
    <div role="tabpanel" className="qm-tidy" aria-label={T.tidy}>
      <label>
        <input
          type="checkbox"
          checked={form.enabled}
          onChange={(e) => setForm({ ...form, enabled: e.currentTarget.checked })}
        />
        {T.enabled}
      </label>
      {NUMBERS.map(([k, label, unit]) => (
        <label key={k} className="qm-tidy-number">
          <span>{label}</span>
          <input
            type="number"
            min={1}
            max={RULE_MAX}
            value={form[k]}
            disabled={!form.enabled}
            onChange={(e) => {
              const v = Number(e.currentTarget.value);
              setForm((f) => ({ ...f, [k]: v }));
            }}
          />
          <span>{unit}</span>
        </label>
      ))}
      {T.tidyNotes.map((n) => (
        <p key={n} className="qm-hint">
          {n}
        </p>
      ))}
      <div className="qm-toolbar">
        <button type="button" onClick={() => setForm(DEFAULT_RULES)}>
          {T.defaults}
        </button>
        <button type="button" onClick={save}>
          {T.save}
        </button>
      </div>
      {note && <p role="status">{note}</p>}
    </div>
  );
}
