import { useEffect, useMemo, useState } from "react";
import { PERMISSIONS } from "../model/permissions";
import type { PermissionOverwrite, Uuid } from "../model/types";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { errorText } from "../store/nav";
import { bitsOf, choiceOf, withChoice, type Bits, type Choice } from "./overwrites";
import { parseTarget, targetKey } from "./targets";
import { OVERWRITES, SETTINGS as T } from "./texts";
import "./channels.css";

const CHOICES: [Choice, string][] = [
  ["deny", T.deny],
  ["inherit", T.inherit],
  ["allow", T.allow],
];

/**
 * Edits one target's overwrite at a time: a role or a member, and for each channel permission
 * deny, inherit or allow. `save` stores the target's bits and answers the overwrite as it now
 * stands (null when it no longer exists); the list then shows that answer.
 */
export function OverwriteEditor({
  overwrites,
  onChange,
  save,
}: {
  overwrites: readonly PermissionOverwrite[] | null;
  onChange: (list: PermissionOverwrite[]) => void;
  save: (kind: PermissionOverwrite["kind"], target: Uuid, bits: Bits) => Promise<PermissionOverwrite | null>;
}) {
  const roles = useStore(workspace, (s) => s.roles);
  const members = useStore(workspace, (s) => s.members);
  const sorted = useMemo(() => Object.values(roles).sort((a, b) => b.position - a.position), [roles]);
  const people = useMemo(
    () => Object.values(members).sort((a, b) => a.user.display_name.localeCompare(b.user.display_name, "ko")),
    [members],
  );
  const firstRole = sorted.find((r) => r.is_default)?.id ?? sorted[0]?.id;
  const [targetChoice, setTarget] = useState(firstRole ? targetKey("role", firstRole) : "");
  const picked = parseTarget(targetChoice);
  const [bits, setBits] = useState<Bits>({ allow: 0n, deny: 0n });
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<string | null>(null);

  useEffect(() => {
    const o = overwrites?.find((x) => x.kind === picked?.kind && x.target_id === picked.id);
    setBits(o ? bitsOf(o) : { allow: 0n, deny: 0n });
  }, [overwrites, picked?.kind, picked?.id]);

  const store = () => {
    if (!picked) return;
    setBusy(true);
    save(picked.kind, picked.id, bits)
      .then((o) => {
        const rest = (overwrites ?? []).filter((x) => !(x.kind === picked.kind && x.target_id === picked.id));
        onChange(o ? [...rest, o] : rest);
        setNote(T.saved);
      })
      .catch((e: unknown) => setNote(errorText(e)))
      .finally(() => setBusy(false));
  };

  return (
    <>
      <label>
        {OVERWRITES.target}
        <select value={targetChoice} onChange={(e) => setTarget(e.currentTarget.value)}>
          <optgroup label={T.target}>
            {sorted.map((r) => (
              <option key={r.id} value={targetKey("role", r.id)}>
                {r.name}
              </option>
            ))}
          </optgroup>
          <optgroup label={OVERWRITES.member}>
            {people.map((m) => (
              <option key={m.user.id} value={targetKey("user", m.user.id)}>
                {m.user.display_name}
              </option>
            ))}
          </optgroup>
        </select>
      </label>
      {PERMISSIONS.filter((p) => p.channel).map((p) => (
        <div key={p.name} role="radiogroup" aria-label={p.label} className="qm-permission">
          <span>{p.label}</span>
          {CHOICES.map(([c, label]) => (
            <label key={c}>
              <input
                type="radio"
                name={`perm-${p.name}`}
                aria-label={label}
                checked={choiceOf(bits, p.name) === c}
                onChange={() => setBits(withChoice(bits, p.name, c))}
              />
              {label}
            </label>
          ))}
        </div>
      ))}
      <button type="button" disabled={!picked || overwrites === null || busy} onClick={store}>
        {T.save}
      </button>
      {note && <p role="status">{note}</p>}
    </>
  );
}
