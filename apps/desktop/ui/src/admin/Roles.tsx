import { useState } from "react";
import { call } from "../contract/commands";
import {
  GROUP_HEADINGS,
  EDITOR_ORDER,
  has,
  permissionsToWire,
  toPermissions,
  flag,
  type PermissionGroup,
} from "../model/permissions";
import type { Role } from "../model/types";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { colorFromWire, colorToWire, editablePermissions, permissionLocked } from "../model/gates";
import { Status } from "../ui/kit";
import { useChange } from "../data/query";
import { Check, Input } from "../ui/Field";
import { ADMIN, ROLES as T } from "./texts";
import { Button } from "../ui/Button";

const NEW_COLOR = "#3b82f6";
const GROUPS = Object.keys(GROUP_HEADINGS) as PermissionGroup[];

export function RolesTab() {
  const roles = useStore(workspace, (s) => s.roles);
  const list = Object.values(roles).sort((a, b) => b.position - a.position);
  const [editing, setEditing] = useState<Role | "new" | null>(null);
  return (
    <section className="qw-row" style={{ alignItems: "flex-start" }}>
      <div>
        <Button primary onClick={() => setEditing("new")}>
          {T.add}
        </Button>
        <ul className="qw-list" aria-label={T.list}>
          {list.map((r) => (
            <li key={r.id}>
              <Button className="link" onClick={() => setEditing(r)}>
                {r.name}
              </Button>
            </li>
          ))}
        </ul>
      </div>
      {editing && (
        <RoleEditor
          key={editing === "new" ? "new" : editing.id}
          role={editing === "new" ? null : editing}
          onDone={() => setEditing(null)}
        />
      )}
    </section>
  );
}

function RoleEditor({ role, onDone }: { role: Role | null; onDone: () => void }) {
  const mine = useStore(workspace, myPermissions);
  const approvals = useStore(workspace, (s) => s.approvalsEnabled);
  const [name, setName] = useState(role?.name ?? "");
  const [color, setColor] = useState(role ? colorFromWire(role.color) : NEW_COLOR);
  const [perms, setPerms] = useState<bigint>(role ? toPermissions(role.permissions) : 0n);
  const action = useChange({ taken: ADMIN.nameTaken });
  const removal = useChange({ taken: ADMIN.nameTaken });
  const isDefault = !!role?.is_default;
  const isApp = !!role?.managed_by;
  const offered = editablePermissions(approvals);
  const order = (n: string) => EDITOR_ORDER.indexOf(n as (typeof EDITOR_ORDER)[number]);
  const save = () =>
    action.run(async () => {
      const req: Record<string, string | number | null> = {
        color: colorToWire(color),
        permissions: permissionsToWire(perms),
      };
      if (!isDefault) req.name = name.trim() || T.fresh;
      if (role) await call("update_role", { roleId: role.id, req });
      else await call("create_role", { req: { name: req.name!, color: req.color, permissions: req.permissions } });
      return T.saved;
    });
  return (
    <form className="qw-role-editor" onSubmit={(e) => e.preventDefault()} aria-label={role?.name ?? T.fresh}>
      {isDefault ? (
        <p>{T.everyone}</p>
      ) : (
        <>
          {isApp && <p>{T.app}</p>}
          <Input label={T.name} value={name} onChange={setName} maxLength={64} />
          <div className="qw-field">
            <label htmlFor="qw-role-color">{T.color}</label>
            <input id="qw-role-color" type="color" value={color} onChange={(e) => setColor(e.target.value)} />
          </div>
        </>
      )}
      {has(perms, "ADMINISTRATOR") && <p className="qw-note">{T.adminOn}</p>}
      {GROUPS.map((g) => {
        const inGroup = offered.filter((p) => p.group === g).sort((a, b) => order(a.name) - order(b.name));
        if (inGroup.length === 0) return null;
        return (
          <fieldset key={g}>
            <legend>{GROUP_HEADINGS[g]}</legend>
            {inGroup.map((p) => {
              const on = has(perms, p.name);
              // a locked permission may still be switched off when the role already has it
              const locked = permissionLocked(mine, p.name) && !on;
              return (
                <Check
                  key={p.name}
                  label={p.label}
                  checked={on}
                  disabled={locked}
                  onChange={(v) => setPerms((s) => (v ? s | flag(p.name) : s & ~flag(p.name)))}
                />
              );
            })}
          </fieldset>
        );
      })}
      <Status error={action.error ?? removal.error} note={action.note ?? removal.note} />
      <div className="vq-dialog-actions">
        {role && !isDefault && !isApp && (
          <Button
            className="secondary"
            disabled={removal.busy}
            onClick={() =>
              void removal.run(async () => {
                await call("delete_role", { roleId: role.id });
                onDone();
                return T.removed;
              })
            }
          >
            {T.remove}
          </Button>
        )}
        <Button primary disabled={action.busy} onClick={() => void save()}>
          {T.save}
        </Button>
      </div>
    </form>
  );
}
