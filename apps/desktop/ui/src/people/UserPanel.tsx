import { useEffect, useRef, useState } from "react";
import { FormDialog } from "./FormDialog";
import { PhotoEditor, type PhotoHandle } from "./PhotoEditor";
import { useStore } from "../store/store";
import { myPermissions, presenceOf, workspace } from "../store/workspace";
import { commands } from "../contract/commands";
import { errorText } from "../contract/errors";
import { showToast } from "../store/toast";
import { useFrameAction } from "../store/slots";
import { AUTO_KEY, checkUpdate, loadBuild, updates } from "../store/updates";
import { openAdmin, openProfile } from "../store/nav";
import { adminTabs } from "../model/gates";
import { ProfileHost } from "./ProfileView";
import { myDialog, openMyDialog } from "./myDialogs";
import {
  DEFAULT_SCHEDULE,
  PAUSE_PRESETS,
  panelPresence,
  pauseUntil,
  paused,
  scheduleBody,
  scheduleOf,
} from "./userMenu";
import { has } from "../model/permissions";
import { McpDialog } from "./McpDialog";
import type { Member } from "../model/types";
import { unitPath } from "../model/org";
import {
  changedFields,
  DEFAULT_EMOJI,
  PRESETS,
  saveProfile,
  pageTimeZone,
  savePresence,
  saveStatus,
  saveVisibility,
  TRANSFER_SETTINGS_EVENT,
  timeZones,
  statusAction,
  type Expiry,
} from "./status";
import { EXPIRY_LABELS, ME as T, MCP, USER_MENU as U } from "./texts";
import { Menu, type MenuItem } from "../ui/Menu";

function StatusDialog({ me, onClose }: { me: Member; onClose: () => void }) {
  const had = !!(me.profile.status?.text || me.profile.status?.emoji);
  const [emoji, setEmoji] = useState(me.profile.status?.emoji ?? DEFAULT_EMOJI);
  const [text, setText] = useState(me.profile.status?.text ?? "");
  const [expiry, setExpiry] = useState<Expiry>("never");
  return (
    <FormDialog
      title={T.statusTitle}
      running={T.saving}
      run={() => saveStatus(statusAction(emoji, text, expiry, had, new Date()))}
      more={had ? [{ label: T.clearStatus, run: () => saveStatus({ kind: "clear" }) }] : []}
      onClose={onClose}
    >
      <div className="qm-toolbar">
        <input
          aria-label={T.emoji}
          value={emoji}
          size={3}
          onChange={(e) => setEmoji(e.currentTarget.value || DEFAULT_EMOJI)}
        />
        <input
          aria-label={T.statusText}
          placeholder={T.statusText}
          maxLength={100}
          value={text}
          onChange={(e) => setText(e.currentTarget.value)}
        />
      </div>
      <ul className="qm-list">
        {PRESETS.map(([e, t, x]) => (
          <li key={t}>
            <button
              type="button"
              onClick={() => {
                setEmoji(e);
                setText(t);
                setExpiry(x);
              }}
            >
              {e} {t} — {EXPIRY_LABELS[x]}
            </button>
          </li>
        ))}
      </ul>
      <label>
        {T.expiry}
        <select value={expiry} onChange={(e) => setExpiry(e.currentTarget.value as Expiry)}>
          {(Object.keys(EXPIRY_LABELS) as Expiry[]).map((k) => (
            <option key={k} value={k}>
              {EXPIRY_LABELS[k] + (k === "never" ? "" : T.after)}
            </option>
          ))}
        </select>
      </label>
    </FormDialog>
  );
}

type ProfileForm = Record<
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

const FIELDS: [keyof ProfileForm, string, number, string?][] = [
  ["title", T.jobTitle, 80, T.jobTitleHint],
  ["responsibilities", T.responsibilities, 200, T.responsibilitiesHint],
  ["work_location", T.location, 80, T.locationHint],
  ["work_hours", T.hours, 80, T.hoursHint],
  ["bio", T.intro, 140, T.introHint],
  ["phone", T.phone, 40],
  ["mobile", T.mobile, 40],
];

function ProfileDialog({ me, onClose }: { me: Member; onClose: () => void }) {
  const units = useStore(workspace, (s) => s.orgUnits);
  const str = (v: unknown) => (typeof v === "string" ? v : "");
  const p = me.profile;
  const [before] = useState<ProfileForm>(() => ({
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
  }));
  const [zones] = useState(() => {
    const all = timeZones();
    return all.includes(before.timezone) ? all : [before.timezone, ...all];
  });
  const [editingPhoto, setEditingPhoto] = useState(false);
  const [form, setForm] = useState(before);
  const photo = useRef<PhotoHandle | null>(null);
  const placed = !!p.org_unit_id && units.some((u) => u.id === p.org_unit_id);
  const input = (k: keyof ProfileForm, label: string, max: number, hint?: string) => (
    <label key={k}>
      {label}
      <input
        maxLength={max}
        placeholder={hint}
        value={form[k]}
        onChange={(e) => {
          const v = e.currentTarget.value;
          setForm((f) => ({ ...f, [k]: v }));
        }}
      />
    </label>
  );
  const save = () => {
    const avatar = photo.current?.dataUrl() ?? null;
    // a deleted photo leaves no address
    const url = photo.current?.removed() ? "" : form.avatar_url.trim();
    const next = { ...form, display_name: form.display_name.trim(), avatar_url: url };
    // a photo being edited replaces the address
    const changes = changedFields(before, avatar ? { ...next, avatar_url: before.avatar_url } : next);
    return saveProfile(avatar ? { ...changes, avatar } : changes);
  };
  return (
    <FormDialog
      title={T.profileTitle}
      running={T.saving}
      ready={!!form.display_name.trim()}
      run={save}
      onClose={onClose}
    >
      <PhotoEditor handle={photo} current={before.avatar_url || null} onEditing={setEditingPhoto} />
      {input("display_name", T.displayName, 64)}
      {FIELDS.slice(0, 1).map(([k, l, m, h]) => input(k, l, m, h))}
      {placed ? (
        <label>
          {T.unit}
          <input readOnly value={unitPath(new Map(units.map((u) => [u.id, u])), p.org_unit_id)} title={T.unitHint} />
        </label>
      ) : (
        input("department", T.department, 80, T.departmentHint)
      )}
      <h3>{T.workInfo}</h3>
      <p className="qm-hint">{T.workInfoHint}</p>
      {FIELDS.slice(1, 5).map(([k, l, m, h]) => input(k, l, m, h))}
      {FIELDS.slice(5).map(([k, l, m, h]) => input(k, l, m, h))}
      <p className="qm-hint">{T.contactHint}</p>
      <label>
        {T.timezone}
        <select value={form.timezone} onChange={(e) => setForm({ ...form, timezone: e.currentTarget.value })}>
          {zones.map((z) => (
            <option key={z} value={z}>
              {z}
            </option>
          ))}
        </select>
      </label>
      {!editingPhoto && input("avatar_url", T.avatarUrl, 2048)}
    </FormDialog>
  );
}

function PauseDialog({ onClose }: { onClose: () => void }) {
  const [value, setValue] = useState("");
  const run = () => {
    const t = new Date(value).getTime();
    return Number.isNaN(t) || t <= Date.now()
      ? new Error(U.pastTime)
      : savePresence({ dnd_until: new Date(t).toISOString() });
  };
  return (
    <FormDialog title={U.customTitle} run={run} ready={!!value} onClose={onClose}>
      <label>
        {U.until}
        <input type="datetime-local" value={value} onChange={(e) => setValue(e.currentTarget.value)} />
      </label>
    </FormDialog>
  );
}

function ScheduleDialog({ me, onClose }: { me: Member; onClose: () => void }) {
  const current = scheduleOf(me);
  const [on, setOn] = useState(current !== null);
  const [start, setStart] = useState((current ?? DEFAULT_SCHEDULE).start);
  const [end, setEnd] = useState((current ?? DEFAULT_SCHEDULE).end);
  const run = () => {
    const body = scheduleBody(on, start, end);
    return body instanceof Error ? body : savePresence({ dnd_schedule: body });
  };
  return (
    <FormDialog title={U.scheduleTitle} run={run} onClose={onClose}>
      <label>
        <input type="checkbox" checked={on} onChange={(e) => setOn(e.currentTarget.checked)} />
        {U.scheduleOn}
      </label>
      <label>
        {U.start}
        <input type="time" disabled={!on} value={start} onChange={(e) => setStart(e.currentTarget.value)} />
      </label>
      <label>
        {U.end}
        <input type="time" disabled={!on} value={end} onChange={(e) => setEnd(e.currentTarget.value)} />
      </label>
    </FormDialog>
  );
}

type Item = Omit<MenuItem, "run"> & {
  /** absent for a heading */
  run?: () => unknown;
};

/** Runs a menu action; a failure is told in the toast line. */
const act = (run: () => unknown) => () => {
  Promise.resolve()
    .then(run)
    .catch((e: unknown) => showToast({ text: errorText(e) }));
};

function setAutomatic(on: boolean): void {
  updates.set({ automatic: on });
  try {
    localStorage.setItem(AUTO_KEY, on ? "on" : "off");
  } catch {
    // the choice then lasts for this run only
  }
}

async function checkForUpdate(version: string): Promise<void> {
  const found = await checkUpdate(true);
  const error = updates.get().error;
  if (error) showToast({ text: error });
  else if (!found) showToast({ text: U.upToDate(version) });
}

/** The user panel at the foot of the sidebar and the user menu it opens. */
export function UserPanel() {
  const me = useStore(workspace, (s) => (s.me ? s.members[s.me.user.id] : undefined));
  const invisible = useStore(workspace, (s) => !!s.me?.invisible);
  const perms = useStore(workspace, myPermissions);
  const automatic = useStore(updates, (s) => s.automatic);
  const version = useStore(updates, (s) => s.build?.version ?? "");
  const [menu, setMenu] = useState(false);
  const dialog = useStore(myDialog, (s) => s.open);
  const signOut = useFrameAction("signOut");
  const openMediaSettings = useFrameAction("openMediaSettings");
  useEffect(() => void loadBuild(), []);
  // a dialog left open goes with the session that opened it
  useEffect(() => () => openMyDialog(null), []);
  if (!me) return null;
  const now = Date.now();
  const status = me.profile.status;
  const hasStatus = !!(status?.text || status?.emoji);
  const isPaused = paused(me, now);
  const schedule = scheduleOf(me);
  const items: Item[] = [
    { label: T.statusTitle },
    { label: hasStatus ? T.changeStatus : T.setStatus, run: () => openMyDialog("status") },
    { label: T.clearStatus, run: () => saveStatus({ kind: "clear" }), shown: hasStatus },
    {
      label: invisible ? U.appearOnline : U.appearOffline,
      run: () => saveVisibility(!invisible),
      shown: has(perms, "APPEAR_OFFLINE") || invisible,
    },
    {
      label: me.profile.away ? U.setActive : U.setAway,
      run: () => savePresence({ away: !me.profile.away }),
      disabled: invisible,
    },
    { label: U.notifications, run: () => commands.open_notification_settings() },
    { label: U.pause },
    ...PAUSE_PRESETS.map(([p, label]) => ({
      label,
      run: () => savePresence({ dnd_until: pauseUntil(p, new Date()) }),
    })),
    { label: U.resume, run: () => savePresence({ dnd_until: null }), shown: isPaused },
    { label: U.custom, run: () => openMyDialog("pause") },
    {
      label: schedule ? U.scheduleNamed(schedule.start, schedule.end) : U.schedule,
      run: () => openMyDialog("schedule"),
    },
    { label: U.viewProfile, run: () => openProfile(me.user.id) },
    { label: U.consent, run: () => window.dispatchEvent(new Event(TRANSFER_SETTINGS_EVENT)) },
    { label: MCP.menu, run: () => openMyDialog("mcp"), shown: has(perms, "USE_MCP") },
    { label: T.editProfile, run: () => openMyDialog("profile") },
    { label: U.media, run: openMediaSettings },
    { label: U.admin, run: () => openAdmin(), shown: adminTabs(perms).length > 0 },
    { label: U.autoUpdate, run: () => setAutomatic(!automatic), checked: automatic },
    { label: U.checkUpdate(version), run: () => checkForUpdate(version) },
    { label: U.signOut, run: signOut },
  ];
  return (
    <div className="qm-user-panel">
      <button
        type="button"
        data-testid="user-panel"
        aria-haspopup="menu"
        aria-expanded={menu}
        onClick={() => setMenu(!menu)}
      >
        <span className="qm-avatar" data-presence={presenceOf(me, now) ?? undefined}>
          {me.user.avatar_url ? (
            <img src={me.user.avatar_url} alt="" width={28} height={28} />
          ) : (
            me.user.display_name[0]
          )}
        </span>
        <span className="qm-user-name">{me.user.display_name}</span>
        <span className="qm-hint" data-testid="user-presence">
          {panelPresence(me, invisible, now)}
        </span>
        <span>
          {status?.emoji ?? ""} {status?.text ?? ""}
        </span>
      </button>
      {menu && <Menu onClose={() => setMenu(false)} items={items.map((i) => ({ ...i, run: i.run && act(i.run) }))} />}
      {dialog === "status" && <StatusDialog me={me} onClose={() => openMyDialog(null)} />}
      {dialog === "profile" && <ProfileDialog me={me} onClose={() => openMyDialog(null)} />}
      {dialog === "mcp" && <McpDialog me={me} onClose={() => openMyDialog(null)} />}
      {dialog === "pause" && <PauseDialog onClose={() => openMyDialog(null)} />}
      {dialog === "schedule" && <ScheduleDialog me={me} onClose={() => openMyDialog(null)} />}
      <ProfileHost />
    </div>
  );
}
