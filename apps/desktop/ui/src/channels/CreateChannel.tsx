import { categoryOrder } from "../model/channels";
import { ADMISSION } from "../ui/texts";
import { scopeLine } from "./create";
import { CREATE as T } from "./texts";
import type { CreateWhat } from "../store/slots";
import { PersonPicker } from "../ui/PersonPicker";
import { Dialog } from "../ui/Dialog";
import { ConfirmFooter } from "../ui/Button";
import { useCreateChannel, type CreateSwitches } from "./useCreateChannel";

/**
 * What the creation dialog makes: a text or voice channel, outside units (optionally placed in
 * a category) or for an organisation unit; a department group is a unit's text channel that
 * all of the unit joins.
 */
export function CreateChannel({ what = { kind: "text" }, onClose }: { what?: CreateWhat; onClose: () => void }) {
  const c = useCreateChannel(what, onClose);
  const { variant, inUnit, kind, units, memberList, unitId, name, topic, categoryId, privacy, locked } = c;
  const { busy, error, created, inUnitPeople, exempt } = c;
  const { voiceApproval } = c.switches;

  const check = (label: string, hint: string | null, key: keyof CreateSwitches, disabled = locked) => (
    <label>
      <input
        type="checkbox"
        checked={c.switches[key]}
        disabled={disabled}
        onChange={(e) => c.flip(key, e.currentTarget.checked)}
      />
      {label}
      {hint && <span className="qm-hint"> {hint}</span>}
    </label>
  );

  return (
    <Dialog form title={c.title} onClose={onClose}>
      {variant === "group" && <p className="qm-hint">{T.groupIntro}</p>}
      {inUnit && (
        <label>
          {T.unit}
          <select value={unitId ?? ""} disabled={locked} onChange={(e) => c.setUnitId(e.currentTarget.value || null)}>
            {!unitId && <option value="">{T.pickUnit}</option>}
            {c.choosable.map((u) => (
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
          onChange={(e) => c.setName(e.currentTarget.value)}
        />
      </label>
      <label>
        {T.topic}
        <input value={topic} disabled={locked} onChange={(e) => c.setTopic(e.currentTarget.value)} />
      </label>
      {!inUnit && (
        <label>
          {T.category}
          <select
            value={categoryId ?? ""}
            disabled={locked}
            onChange={(e) => c.setCategoryId(e.currentTarget.value || null)}
          >
            <option value="">{T.noCategory}</option>
            {categoryOrder(c.categories).map((c) => (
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
          "isPrivate",
          locked || !privacy.free,
        )}
      {inUnit && check(T.autoJoin, null, "autoJoin")}
      {c.withPeople && (
        <PersonPicker
          legend={T.people}
          chosen={c.people}
          onChange={c.setPeople}
          include={inUnitPeople ? (m) => m.user.id !== c.meId && inUnitPeople.has(m.user.id) : undefined}
        />
      )}
      {check(ADMISSION.admission, ADMISSION.admissionHint, "voiceApproval")}
      {voiceApproval && inUnit && <p className="qm-hint">{ADMISSION.unitExempt}</p>}
      {voiceApproval && (
        <>
          <PersonPicker legend={ADMISSION.exempt(exempt.size)} chosen={exempt} onChange={c.setExempt} />
          <p className="qm-hint">{ADMISSION.exemptHint}</p>
        </>
      )}
      {check(ADMISSION.muteOnJoin, ADMISSION.muteOnJoinHint, "muteOnJoin")}
      {check(ADMISSION.micApproval, ADMISSION.micApprovalHint, "micApproval")}
      {error && <p role="alert">{error}</p>}
      <ConfirmFooter
        action={busy ? T.creating : created ? T.retry : T.submit}
        cancel={created ? T.close : T.cancel}
        onConfirm={() => void c.submit()}
        onCancel={onClose}
        busy={busy}
        ready={c.ready}
      />
    </Dialog>
  );
}
