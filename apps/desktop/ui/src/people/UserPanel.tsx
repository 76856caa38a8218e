import { useRef, useState } from "react";
import { PhotoEditor, type PhotoHandle } from "./PhotoEditor";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { has } from "../model/permissions";
import { McpDialog } from "./McpDialog";
import type { Member } from "../model/types";
import { errorText } from "../work/nav";
import { unitPath } from "./org";
import {
  changedFields,
  DEFAULT_EMOJI,
  EXPIRY_LABELS,
  PRESETS,
  saveProfile,
  pageTimeZone,
  saveStatus,
  timeZones,
  statusAction,
  type Expiry,
} from "./status";
import { ME as T, MCP } from "./texts";
import { Menu } from "../work/Menu";

function StatusDialog({ me, onClose }: { me: Member; onClose: () => void }) {
  const had = !!(me.profile.status?.text || me.profile.status?.emoji);
  const [emoji, setEmoji] = useState(me.profile.status?.emoji ?? DEFAULT_EMOJI);
  const [text, setText] = useState(me.profile.status?.text ?? "");
  const [expiry, setExpiry] = useState<Expiry>("never");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = (a: Parameters<typeof saveStatus>[0]) => {
    if (a.kind === "close") {
      onClose();
      return;
    }
    setBusy(true);
    saveStatus(a)
      .then(onClose)
      .catch((e: unknown) => {
        setError(errorText(e));
        setBusy(false);
      });
  };
  return (
    <div className="qm-modal" role="dialog" aria-label={T.statusTitle}>
      <h2>{T.statusTitle}</h2>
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
              {EXPIRY_LABELS[k] + (k === "never" ? "" : " 후")}
            </option>
          ))}
        </select>
      </label>
      {error && <p role="alert">{error}</p>}
      <footer>
        {had && (
          <button type="button" disabled={busy} onClick={() => run({ kind: "clear" })}>
            {T.clearStatus}
          </button>
        )}
        <button type="button" disabled={busy} onClick={onClose}>
          {T.cancel}
        </button>
        <button
          type="button"
          className="primary"
          disabled={busy}
          onClick={() => run(statusAction(emoji, text, expiry, had, new Date()))}
        >
          {busy ? T.saving : T.save}
        </button>
      </footer>
    </div>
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
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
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
  return (
    <div className="qm-modal" role="dialog" aria-label={T.profileTitle}>
      <h2>{T.profileTitle}</h2>
      <PhotoEditor handle={photo} onEditing={setEditingPhoto} />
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
      {error && <p role="alert">{error}</p>}
      <footer>
        <button type="button" disabled={busy} onClick={onClose}>
          {T.cancel}
        </button>
        <button
          type="button"
          className="primary"
          disabled={busy || !form.display_name.trim()}
          onClick={() => {
            setBusy(true);
            const avatar = photo.current?.dataUrl() ?? null;
            const next = { ...form, display_name: form.display_name.trim(), avatar_url: form.avatar_url.trim() };
            // a photo being edited replaces the address
            const changes = changedFields(before, avatar ? { ...next, avatar_url: before.avatar_url } : next);
            saveProfile(avatar ? { ...changes, avatar } : changes)
              .then(onClose)
              .catch((e: unknown) => {
                setError(errorText(e));
                setBusy(false);
              });
          }}
        >
          {busy ? T.saving : T.save}
        </button>
      </footer>
    </div>
  );
}

/** The user panel at the foot of the sidebar: the status and profile entries of the user menu. */
export function UserPanel() {
  const me = useStore(workspace, (s) => (s.me ? s.members[s.me.user.id] : undefined));
  const [menu, setMenu] = useState(false);
  const mcp = useStore(workspace, (s) => has(myPermissions(s), "USE_MCP"));
  const [dialog, setDialog] = useState<"status" | "profile" | "mcp" | null>(null);
  if (!me) return null;
  const status = me.profile.status;
  const hasStatus = !!(status?.text || status?.emoji);
  return (
    <div className="qm-user-panel">
      <button type="button" data-testid="user-panel" aria-expanded={menu} onClick={() => setMenu(!menu)}>
        {status?.emoji ?? ""} {status?.text ?? ""}
      </button>
      {menu && (
        <Menu
          close={() => setMenu(false)}
          items={[
            { label: hasStatus ? T.changeStatus : T.setStatus, run: () => setDialog("status") },
            {
              label: T.clearStatus,
              run: () => void saveStatus({ kind: "clear" }).catch(() => undefined),
              shown: hasStatus,
            },
            { label: MCP.menu, run: () => setDialog("mcp"), shown: mcp },
            { label: T.editProfile, run: () => setDialog("profile") },
          ]}
        />
      )}
      {dialog === "status" && <StatusDialog me={me} onClose={() => setDialog(null)} />}
      {dialog === "profile" && <ProfileDialog me={me} onClose={() => setDialog(null)} />}
      {dialog === "mcp" && <McpDialog me={me} onClose={() => setDialog(null)} />}
    </div>
  );
}
