// The dialogs a person's menu opens about him: moving him to another unit of the chart, and
// inviting him into the open channel.
import { useMemo, useState } from "react";
import { errorText, isCommandError } from "../contract/errors";
import type { Channel, Member } from "../model/types";
import { unitPath } from "../model/org";
import { showToast } from "../store/toast";
import { useStore } from "../store/store";
import { forSession, workspace } from "../store/workspace";
import { inviteAll } from "../data/channels";
import { placeInUnit } from "../data/people";
import { INVITE } from "../ui/texts";
import { FormDialog, type FormDialogProps } from "./FormDialog";
import { unitChoices } from "./menus";
import { MENU_TEXTS as T } from "./texts";

function refusal(e: unknown): string {
  const m = isCommandError(e) ? e.message : "";
  return m.startsWith("missing permission") ? T.cannotMove : errorText(e);
}

/** A form dialog about one person, named at its top; its request is dropped with the session. */
function PersonDialog({
  person: p,
  run,
  children,
  ...frame
}: Omit<FormDialogProps, "run"> & { person: Member; run: () => Promise<unknown> }) {
  return (
    <FormDialog {...frame} run={() => forSession(run())}>
      <p>
        {p.user.display_name} <span className="qm-hint">@{p.user.username}</span>
      </p>
      {children}
    </FormDialog>
  );
}

export function UnitMoveDialog({ person, onClose }: { person: Member; onClose: () => void }) {
  const units = useStore(workspace, (s) => s.orgUnits);
  const choices = useMemo(() => unitChoices(units), [units]);
  const current = person.profile.org_unit_id && units.some((u) => u.id === person.profile.org_unit_id);
  const [target, setTarget] = useState(current ? person.profile.org_unit_id! : "");
  const move = async () => {
    await placeInUnit(person.user.id, target || null);
    showToast({ text: T.moved(person.user.display_name) });
  };
  return (
    <PersonDialog title={T.moveTitle} person={person} running={T.saving} run={move} failure={refusal} onClose={onClose}>
      <p className="qm-hint">
        {T.current}
        {current ? unitPath(units, person.profile.org_unit_id) : T.noUnit}
      </p>
      <label>
        {T.newUnit}
        <select value={target} onChange={(e) => setTarget(e.currentTarget.value)}>
          {choices.map((c) => (
            <option key={c.id} value={c.id}>
              {c.path}
            </option>
          ))}
          <option value="">{T.noUnit}</option>
        </select>
      </label>
      <p className="qm-hint">{T.moveNote}</p>
    </PersonDialog>
  );
}

/** Adds one person to the open channel. */
export function InviteDialog({ person, channel, onClose }: { person: Member; channel: Channel; onClose: () => void }) {
  return (
    <PersonDialog
      title={INVITE.title(channel.name)}
      person={person}
      action={INVITE.add}
      run={() => inviteAll(channel.id, [person.user.id])}
      onClose={onClose}
    >
      {channel.is_private && <p className="qm-hint">{INVITE.privateNote}</p>}
    </PersonDialog>
  );
}
