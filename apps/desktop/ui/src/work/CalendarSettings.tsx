import { useState } from "react";
import { createCalendar, deleteCalendar, patchCalendar, putCalendarShares } from "../data/work";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { errorText } from "../store/nav";
import { unitPath } from "../model/org";
import { changedFields, sharesChanged, type Calendar, type CalendarFields, type Share } from "./calendars";
import { COLORS, PANEL as T } from "./calendarTexts";
import { Confirm } from "./CalendarScope";
import { Dialog } from "../ui/Dialog";
import { ConfirmFooter } from "../ui/Button";

const collator = new Intl.Collator("ko");

/** Who else sees or edits the calendar: people and whole units, each with a role. */
function ShareEditor({
  owner,
  shares,
  onChange,
}: {
  owner: string | null;
  shares: Share[];
  onChange: (s: Share[]) => void;
}) {
  const members = useStore(workspace, (s) => s.members);
  const units = useStore(workspace, (s) => s.orgUnits);
  const [person, setPerson] = useState("");
  const [unit, setUnit] = useState("");
  const candidates = Object.values(members)
    .filter((m) => m.user.id !== owner && !shares.some((s) => s.kind === "user" && s.target_id === m.user.id))
    .sort((a, b) => collator.compare(a.user.display_name, b.user.display_name));
  const nameOf = (s: Share) =>
    s.kind === "unit"
      ? units.some((u) => u.id === s.target_id)
        ? unitPath(units, s.target_id)
        : T.deletedUnit
      : (members[s.target_id]?.user.display_name ?? T.unknownUser);
  return (
    <section aria-label={T.shares}>
      <h3>{T.shares}</h3>
      <p className="qm-hint">{T.sharesHint}</p>
      {shares.length === 0 && <p className="qm-empty">{T.noShares}</p>}
      <ul>
        {shares.map((s, i) => (
          <li key={`${s.kind}:${s.target_id}`} data-testid="calendar-share">
            {nameOf(s)}
            {s.kind === "unit" && <span className="qm-hint"> {T.wholeUnit}</span>}
            <select
              aria-label={`${nameOf(s)} ${T.shares}`}
              value={s.role}
              onChange={(e) => {
                const role = e.currentTarget.value;
                onChange(shares.map((x, j) => (j === i ? { ...x, role } : x)));
              }}
            >
              <option value="view">{T.role.view}</option>
              <option value="edit">{T.role.edit}</option>
            </select>
            <button type="button" onClick={() => onChange(shares.filter((_, j) => j !== i))}>
              {T.unshare}
            </button>
          </li>
        ))}
      </ul>
      <label>
        {T.addPerson}
        <select value={person} onChange={(e) => setPerson(e.currentTarget.value)}>
          <option value="" />
          {candidates.map((m) => (
            <option key={m.user.id} value={m.user.id}>
              {m.user.display_name}
            </option>
          ))}
        </select>
      </label>
      <button
        type="button"
        disabled={!person}
        onClick={() => {
          onChange([...shares, { kind: "user", target_id: person, role: "view" }]);
          setPerson("");
        }}
      >
        {T.addPerson}
      </button>
      <label>
        {T.addUnit}
        <select value={unit} onChange={(e) => setUnit(e.currentTarget.value)}>
          <option value="" />
          {units.map((u) => {
            const done = shares.some((x) => x.kind === "unit" && x.target_id === u.id);
            return (
              <option key={u.id} value={u.id} disabled={done}>
                {unitPath(units, u.id) + (done ? T.alreadyShared : "")}
              </option>
            );
          })}
        </select>
      </label>
      <button
        type="button"
        disabled={!unit}
        onClick={() => {
          onChange([...shares, { kind: "unit", target_id: unit, role: "view" }]);
          setUnit("");
        }}
      >
        {T.shareUnit}
      </button>
    </section>
  );
}

/** Creating a calendar, or the owner's settings and shares of one. */
export function CalendarSettings({
  calendar,
  onClose,
}: {
  calendar: Calendar | null;
  onClose: (changed: boolean) => void;
}) {
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const [f, set] = useState<CalendarFields>({
    name: calendar?.name ?? "",
    color: calendar?.color ?? "#2563eb",
    description: calendar?.description ?? "",
    hidden: !!calendar?.hidden,
  });
  const [shares, setShares] = useState<Share[]>(calendar?.shares ?? []);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const title = calendar ? T.settingsTitle : T.create;
  const owner = calendar?.owner_id ?? meId;

  const save = async () => {
    if (!f.name.trim()) {
      setError(T.needName);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const fields = changedFields(calendar, f);
      let id = calendar?.id;
      if (!calendar) id = (await createCalendar(fields)).id;
      else if (Object.keys(fields).length > 0) await patchCalendar(calendar.id, fields);
      if (id && sharesChanged(calendar?.shares ?? [], shares)) await putCalendarShares(id, shares);
      onClose(true);
    } catch (e) {
      setError(T.saveFailed + errorText(e));
      setBusy(false);
    }
  };
  const remove = () => {
    if (!calendar) return;
    setBusy(true);
    deleteCalendar(calendar.id)
      .then(() => onClose(true))
      .catch((e: unknown) => {
        setError(T.deleteFailed + errorText(e));
        setBusy(false);
      });
  };

  return (
    <Dialog form title={title} onClose={() => onClose(false)}>
      <label>
        {T.name}
        <input
          maxLength={100}
          placeholder={T.nameHint}
          value={f.name}
          onChange={(e) => set({ ...f, name: e.currentTarget.value })}
        />
      </label>
      <fieldset role="radiogroup" aria-label={T.color}>
        <legend>{T.color}</legend>
        {COLORS.map((c) => (
          <label key={c} className="qm-cal-swatch-pick">
            <input
              type="radio"
              name="qm-cal-color"
              aria-label={c}
              checked={f.color === c}
              onChange={() => set({ ...f, color: c })}
            />
            <span className="qm-cal-swatch" style={{ background: c }} />
          </label>
        ))}
      </fieldset>
      <label>
        {T.description}
        <textarea
          maxLength={1000}
          value={f.description}
          onChange={(e) => set({ ...f, description: e.currentTarget.value })}
        />
      </label>
      {calendar && (
        <label>
          <input type="checkbox" checked={f.hidden} onChange={(e) => set({ ...f, hidden: e.currentTarget.checked })} />
          {T.hide}
        </label>
      )}
      <ShareEditor owner={owner} shares={shares} onChange={setShares} />
      {error && <p role="alert">{error}</p>}
      {calendar && (
        <p>
          <button type="button" disabled={busy} onClick={() => setConfirming(true)}>
            {T.deleteCalendar}
          </button>
        </p>
      )}
      <ConfirmFooter action={T.save} onConfirm={() => void save()} onCancel={() => onClose(false)} busy={busy} />
      {confirming && (
        <Confirm
          ask={T.deleteAsk}
          yes={T.deleteCalendar}
          onAnswer={(yes) => {
            setConfirming(false);
            if (yes) remove();
          }}
        />
      )}
    </Dialog>
  );
}

/** What a calendar of someone else is, and the one thing the user may change: hiding it. */
export function CalendarInfo({
  calendar,
  onHide,
  onClose,
}: {
  calendar: Calendar;
  onHide: (hidden: boolean) => void;
  onClose: () => void;
}) {
  const role = calendar.role ?? "view";
  const owner = calendar.owner_name ?? T.unknownUser;
  return (
    <Dialog title={T.info_title} onClose={onClose}>
      <h2>{T.info_title}</h2>
      <p>{T.myRole(owner, T.role[role] ?? T.role.view!)}</p>
      {calendar.description && <p>{calendar.description}</p>}
      <p className="qm-hint">{(role === "view" ? T.viewOnlyText : T.canEditText) + T.ownerOnly}</p>
      <label>
        <input type="checkbox" checked={!!calendar.hidden} onChange={(e) => onHide(e.currentTarget.checked)} />
        {T.hide}
      </label>
      <footer className="qm-confirm">
        <button type="button" className="secondary" onClick={onClose}>
          {T.close}
        </button>
      </footer>
    </Dialog>
  );
}
