// The user's own profile as its dialog edits it: the fields as they were and as they are now,
// the photo being edited, and the saving of only what changed.
import { useRef, useState } from "react";
import type { Member } from "../model/types";
import { unitPath } from "../model/org";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import type { PhotoHandle } from "./PhotoEditor";
import { changedFields, pageTimeZone, saveProfile, timeZones } from "./status";

export type ProfileForm = Record<
  | "display_name"
  | "title"
  | "department"
  | "responsibilities"
  | "work_location"
  | "work_hours"
  | "bio"
  | "phone"
  | "mobile"
  | "timezone"
  | "avatar_url",
  string
>;

const str = (v: unknown) => (typeof v === "string" ? v : "");

/** The form's fields as the member record holds them; the page's time zone when none is set. */
function formOf(me: Member): ProfileForm {
  const p = me.profile;
  return {
    display_name: me.user.display_name,
    title: str(p.title),
    department: str(p.department),
    responsibilities: str(p.responsibilities),
    work_location: str(p.work_location),
    work_hours: str(p.work_hours),
    bio: str(p.bio),
    phone: str(p.phone),
    mobile: str(p.mobile),
    timezone: str(p.timezone) || pageTimeZone(),
    avatar_url: str(me.user.avatar_url),
  };
}

export function useProfileForm(me: Member) {
  const units = useStore(workspace, (s) => s.orgUnits);
  const [before] = useState(() => formOf(me));
  const [zones] = useState(() => {
    const all = timeZones();
    return all.includes(before.timezone) ? all : [before.timezone, ...all];
  });
  const [editingPhoto, setEditingPhoto] = useState(false);
  const [form, setForm] = useState(before);
  const photo = useRef<PhotoHandle | null>(null);
  const unitId = me.profile.org_unit_id;
  const placed = !!unitId && units.some((u) => u.id === unitId);
  const save = () => {
    const avatar = photo.current?.dataUrl() ?? null;
    // a deleted photo leaves no address
    const url = photo.current?.removed() ? "" : form.avatar_url.trim();
    const next = { ...form, display_name: form.display_name.trim(), avatar_url: url };
    // a photo being edited replaces the address
    const changes = changedFields(before, avatar ? { ...next, avatar_url: before.avatar_url } : next);
    return saveProfile(avatar ? { ...changes, avatar } : changes);
  };
  return {
    before,
    form,
    set: (k: keyof ProfileForm, v: string) => setForm((f) => ({ ...f, [k]: v })),
    zones,
    photo,
    editingPhoto,
    setEditingPhoto,
    /** the chart's unit of the user, when he is placed in one: the chart names it, not he */
    unit: placed ? unitPath(new Map(units.map((u) => [u.id, u])), unitId) : null,
    ready: !!form.display_name.trim(),
    save,
  };
}
