// One member's management: roles, grade and contacts, a new password, and employment.
import { useState } from "react";
import { call } from "../contract/commands";
import type { Employment } from "../data/admin";
import { useChange } from "../data/query";
import type { Person } from "../model/person";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { Button } from "../ui/Button";
import { Dialog } from "../ui/Dialog";
import { Check, Input } from "../ui/Field";
import { Status, toggled } from "../ui/kit";
import { Employment as EmploymentPanel } from "./EmploymentPanel";
import { ADMIN, MEMBERS as T } from "./texts";

export function ManageDialog({
  person: p,
  employment,
  onClose,
}: {
  person: Person;
  employment: Employment | null;
  onClose: () => void;
}) {
  const roles = useStore(workspace, (s) => s.roles);
  const assignable = Object.values(roles)
    .filter((r) => !r.is_default && !r.managed_by)
    .sort((a, b) => b.position - a.position);
  const [roleIds, setRoleIds] = useState(() => new Set(p.roleIds));
  const [info, setInfo] = useState({ job_grade: p.grade, title: p.title, phone: p.phone, mobile: p.mobile });
  const [password, setPassword] = useState("");
  const rolesAction = useChange({ taken: ADMIN.nameTaken });
  const infoAction = useChange({ taken: ADMIN.nameTaken });
  const pwAction = useChange({ taken: ADMIN.nameTaken });
  const current = { job_grade: p.grade, title: p.title, phone: p.phone, mobile: p.mobile };
  const changed = Object.fromEntries(
    Object.entries(info).filter(([k, v]) => v.trim() !== current[k as keyof typeof current].trim()),
  );
  return (
    <Dialog form title={T.manage(p)} onClose={onClose}>
      <fieldset>
        <legend>{T.roles}</legend>
        {assignable.map((r) => (
          <Check
            key={r.id}
            label={r.name}
            checked={roleIds.has(r.id)}
            onChange={(on) => setRoleIds((s) => toggled(s, r.id, on))}
          />
        ))}
        <Button
          disabled={rolesAction.busy}
          onClick={() =>
            void rolesAction.run(async () => {
              await call("set_user_roles", { userId: p.id, roleIds: [...roleIds] });
              return T.rolesSaved;
            })
          }
        >
          {T.saveRoles}
        </Button>
        <Status error={rolesAction.error} note={rolesAction.note} />
      </fieldset>
      <fieldset>
        {T.info.map(([key, label, limit]) => (
          <Input
            key={key}
            label={label}
            value={info[key]}
            maxLength={limit}
            onChange={(v) => setInfo((x) => ({ ...x, [key]: v }))}
          />
        ))}
        <Button
          disabled={infoAction.busy || Object.keys(changed).length === 0}
          onClick={() =>
            void infoAction.run(async () => {
              await call("update_user", {
                userId: p.id,
                req: Object.fromEntries(Object.entries(changed).map(([k, v]) => [k, v.trim()])),
              });
              return T.profileSaved;
            })
          }
        >
          {T.save}
        </Button>
        <Status error={infoAction.error} note={infoAction.note} />
      </fieldset>
      <fieldset>
        <Input label={T.password} type="password" value={password} onChange={setPassword} />
        <Button
          disabled={pwAction.busy || password === ""}
          onClick={() =>
            void pwAction.run(async () => {
              if (password.length < 8) throw new Error(T.passwordShort);
              await call("update_user", { userId: p.id, req: { password } });
              setPassword("");
              return T.passwordSaved;
            })
          }
        >
          {T.passwordButton}
        </Button>
        <Status error={pwAction.error} note={pwAction.note} />
      </fieldset>
      {employment && <EmploymentPanel person={p} record={employment} />}
    </Dialog>
  );
}
