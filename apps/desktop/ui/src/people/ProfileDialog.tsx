import type { Member } from "../model/types";
import { FormDialog } from "./FormDialog";
import { PhotoEditor } from "./PhotoEditor";
import { useProfileForm, type ProfileForm } from "./useProfileForm";
import { ME as T } from "./texts";

type Field = [keyof ProfileForm, string, number, string?];

const TITLE: Field = ["title", T.jobTitle, 80, T.jobTitleHint];
const WORK: Field[] = [
  ["responsibilities", T.responsibilities, 200, T.responsibilitiesHint],
  ["work_location", T.location, 80, T.locationHint],
  ["work_hours", T.hours, 80, T.hoursHint],
  ["bio", T.intro, 140, T.introHint],
];
const CONTACT: Field[] = [
  ["phone", T.phone, 40],
  ["mobile", T.mobile, 40],
];

/** The user's own profile: photo, name, title, unit, work and contact details, time zone. */
export function ProfileDialog({ me, onClose }: { me: Member; onClose: () => void }) {
  const f = useProfileForm(me);
  const input = ([k, label, max, hint]: Field) => (
    <label key={k}>
      {label}
      <input maxLength={max} placeholder={hint} value={f.form[k]} onChange={(e) => f.set(k, e.currentTarget.value)} />
    </label>
  );
  return (
    <FormDialog title={T.profileTitle} running={T.saving} ready={f.ready} run={f.save} onClose={onClose}>
      <PhotoEditor handle={f.photo} current={f.before.avatar_url || null} onEditing={f.setEditingPhoto} />
      {input(["display_name", T.displayName, 64])}
      {input(TITLE)}
      {f.unit !== null ? (
        <label>
          {T.unit}
          <input readOnly value={f.unit} title={T.unitHint} />
        </label>
      ) : (
        input(["department", T.department, 80, T.departmentHint])
      )}
      <h3>{T.workInfo}</h3>
      <p className="qm-hint">{T.workInfoHint}</p>
      {WORK.map(input)}
      {CONTACT.map(input)}
      <p className="qm-hint">{T.contactHint}</p>
      <label>
        {T.timezone}
        <select value={f.form.timezone} onChange={(e) => f.set("timezone", e.currentTarget.value)}>
          {f.zones.map((z) => (
            <option key={z} value={z}>
              {z}
            </option>
          ))}
        </select>
      </label>
      {!f.editingPhoto && input(["avatar_url", T.avatarUrl, 2048])}
    </FormDialog>
  );
}
