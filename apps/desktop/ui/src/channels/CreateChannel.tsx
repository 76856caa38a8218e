import { useMemo, useState } from "react";
import { useStore } from "../store/store";
import { myPermissions, select, workspace } from "../store/workspace";
import type { Channel, Uuid } from "../model/types";
import { errorText } from "../store/nav";
import { categoryOrder } from "../model/channels";
import { ADMISSION } from "../ui/texts";
import {
  choosableUnits,
  choosesPeople,
  createChannelWith,
  creationFields,
  defaultUnit,
  managesChannels,
  privacyChoice,
  scopeLine,
  unitPeople,
} from "./create";
import { CREATE as T } from "./texts";
import type { CreateWhat } from "../store/slots";
import { inviteAll } from "../data/channels";
import { PersonPicker } from "../ui/PersonPicker";
import { Dialog } from "../ui/Dialog";
import { ConfirmFooter } from "../ui/Button";

/**
 * What the creation dialog makes: a text or voice channel, outside units (optionally placed in
 * a category) or for an organisation unit; a department group is a unit's text channel that
 * all of the unit joins.
 */
const byPosition = <T extends { position: number; name: string }>(a: T, b: T) =>
  a.position - b.position || a.name.localeCompare(b.name, "ko");

export function CreateChannel({ what = { kind: "text" }, onClose }: { what?: CreateWhat; onClose: () => void }) {
  const variant = what.variant ?? "plain";
  const inUnit = variant !== "plain";
  const kind = variant === "group" ? "text" : what.kind;
  const perms = useStore(workspace, (s) => myPermissions(s));
  const units = useStore(workspace, (s) => s.orgUnits);
  const members = useStore(workspace, (s) => s.members);
  const categories = useStore(workspace, (s) => s.categories);
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const myUnit = useStore(workspace, (s) => (meId ? s.members[meId]?.profile.org_unit_id : null));
  const manager = managesChannels(perms);
  const choosable = useMemo(() => choosableUnits(units, meId, manager).sort(byPosition), [units, meId, manager]);
  const privacy = privacyChoice(perms, kind);

  const [unitId, setUnitId] = useState<Uuid | null>(() =>
    inUnit ? defaultUnit(choosable, what.unitId, myUnit) : null,
  );
  const unit = units.find((u) => u.id === unitId);
  const [typedName, setName] = useState<string | null>(null);
  const name = typedName ?? (variant === "group" && unit ? T.groupName(unit.name) : "");
  const [topic, setTopic] = useState("");
  const [isPrivate, setPrivate] = useState(privacy.initial);
  const [autoJoin, setAutoJoin] = useState(variant === "group");
  const [categoryId, setCategoryId] = useState<Uuid | null>(what.categoryId ?? null);
  const [people, setPeople] = useState<Set<string>>(new Set());
  const [voiceApproval, setVoiceApproval] = useState(false);
  const [exempt, setExempt] = useState<Set<string>>(new Set());
  const [muteOnJoin, setMuteOnJoin] = useState(false);
  const [micApproval, setMicApproval] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [created, setCreated] = useState<Channel | null>(null);

  const memberList = useMemo(() => Object.values(members), [members]);
  const inUnitPeople = useMemo(
    () => (unitId ? unitPeople(units, memberList, unitId) : null),
    [units, memberList, unitId],
  );
  const form = {
    kind,
    name,
    topic,
    isPrivate,
    unitId: inUnit ? unitId : null,
    autoJoin,
    categoryId,
    voiceApproval,
    voiceExempt: [...exempt],
    muteOnJoin,
    micApproval,
  };
  const withPeople = choosesPeople({ kind, isPrivate, autoJoin, inUnit });
  const chosen = withPeople ? [...people].filter((id) => !inUnitPeople || inUnitPeople.has(id)) : [];
  const title =
    variant === "group"
      ? T.groupTitle
      : unit
        ? (kind === "voice" ? T.unitVoiceTitle : T.unitTitle)(unit.name)
        : kind === "voice"
          ? T.voiceTitle
          : T.title;
  const locked = busy || !!created;

  const submit = async () => {
    setBusy(true);
    setError(null);
    try {
      if (created) {
        await inviteAll(created.id, chosen);
      } else {
        const r = await createChannelWith(creationFields(form), chosen);
        if (r.inviteError !== undefined) {
          setCreated(r.channel);
          setError(T.inviteFailed + errorText(r.inviteError));
          setBusy(false);
          return;
        }
        select(r.channel.id);
      }
      onClose();
    } catch (e) {
      setError((created ? T.inviteFailed : "") + errorText(e));
      setBusy(false);
    }
  };

  const check = (label: string, hint: string | null, on: boolean, set: (v: boolean) => void, disabled = locked) => (
    <label>
      <input type="checkbox" checked={on} disabled={disabled} onChange={(e) => set(e.currentTarget.checked)} />
      {label}
      {hint && <span className="qm-hint"> {hint}</span>}
    </label>
  );

  return (
    <Dialog form title={title} onClose={onClose}>
      {variant === "group" && <p className="qm-hint">{T.groupIntro}</p>}
      {inUnit && (
        <label>
          {T.unit}
          <select value={unitId ?? ""} disabled={locked} onChange={(e) => setUnitId(e.currentTarget.value || null)}>
            {!unitId && <option value="">{T.pickUnit}</option>}
            {choosable.map((u) => (
              <option key={u.id} value={u.id}>
                {u.name}
              </option>
            ))}
          </select>
        </label>
      )}
      {inUnit && !unitId && <p className="qm-hint">{T.pickUnit}</p>}
      {inUnit && unitId && <p className="qm-hint">{scopeLine(units, memberList, unitId)}</p>}
      <label>
        {T.name}
        <input
          placeholder={kind === "voice" ? T.voicePlaceholder : T.namePlaceholder}
          value={name}
          disabled={locked}
          onChange={(e) => setName(e.currentTarget.value)}
        />
      </label>
      <label>
        {T.topic}
        <input value={topic} disabled={locked} onChange={(e) => setTopic(e.currentTarget.value)} />
      </label>
      {!inUnit && (
        <label>
          {T.category}
          <select
            value={categoryId ?? ""}
            disabled={locked}
            onChange={(e) => setCategoryId(e.currentTarget.value || null)}
          >
            <option value="">{T.noCategory}</option>
            {categoryOrder(categories).map((c) => (
              <option key={c.id} value={c.id}>
                {c.name}
              </option>
            ))}
          </select>
        </label>
      )}
      {!inUnit &&
        check(
          T.private +
            (privacy.hint === "onlyPrivate" ? T.onlyPrivate : privacy.hint === "onlyPublic" ? T.onlyPublic : ""),
          null,
          isPrivate,
          setPrivate,
          locked || !privacy.free,
        )}
      {inUnit && check(T.autoJoin, null, autoJoin, setAutoJoin)}
      {withPeople && (
        <PersonPicker
          legend={T.people}
          chosen={people}
          onChange={setPeople}
          include={inUnitPeople ? (m) => m.user.id !== meId && inUnitPeople.has(m.user.id) : undefined}
        />
      )}
      {check(ADMISSION.admission, ADMISSION.admissionHint, voiceApproval, setVoiceApproval)}
      {voiceApproval && inUnit && <p className="qm-hint">{ADMISSION.unitExempt}</p>}
      {voiceApproval && (
        <>
          <PersonPicker legend={ADMISSION.exempt(exempt.size)} chosen={exempt} onChange={setExempt} />
          <p className="qm-hint">{ADMISSION.exemptHint}</p>
        </>
      )}
      {check(ADMISSION.muteOnJoin, ADMISSION.muteOnJoinHint, muteOnJoin, setMuteOnJoin)}
      {check(ADMISSION.micApproval, ADMISSION.micApprovalHint, micApproval, setMicApproval)}
      {error && <p role="alert">{error}</p>}
      <ConfirmFooter
        action={busy ? T.creating : created ? T.retry : T.submit}
        cancel={created ? T.close : T.cancel}
        onConfirm={() => void submit()}
        onCancel={onClose}
        busy={busy}
        ready={!!name.trim() && (!inUnit || !!unitId)}
      />
    </Dialog>
  );
}
