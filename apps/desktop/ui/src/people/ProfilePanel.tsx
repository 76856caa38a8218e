// A person's profile: presence, status, work information and contacts. Any view opens it
// with `openProfile(userId)`; `ProfileHost` shows the one opened.
import { useEffect, useState } from "react";
import { errorText } from "../contract/errors";
import { openUrl } from "../contract/shell";
import type { Member } from "../model/types";
import { createStore, useStore } from "../store/store";
import { presenceOf, workspace } from "../store/workspace";
import { showToast } from "../shell/toast";
import { unitPath } from "./org";
import { PROFILE as T } from "./texts";
import { deviceLine, localTime, mailHref, paused, telHref } from "./userMenu";
import "./profile.css";

const shown = createStore<{ userId: string | null }>({ userId: null });

export const openProfile = (userId: string): void => shown.set({ userId });
const closeProfile = () => shown.set({ userId: null });

const text = (v: unknown) => (typeof v === "string" ? v.trim() : "");
const LOCAL_TIME_MS = 30_000;

function availability(m: Member, connected: boolean, now: Date): string {
  if (m.is_disabled) return T.disabled;
  if (!connected) return T.connecting;
  if (paused(m, now.getTime()))
    return T.dndUntil(
      new Date(m.profile.dnd_until!).toLocaleString("ko-KR", { dateStyle: "short", timeStyle: "short" }),
    );
  const p = presenceOf(m, now.getTime());
  return p === "offline" ? T.offline : p === "away" ? T.away : T.online;
}

function Copy({ value, label }: { value: string; label: string }) {
  return (
    <button
      type="button"
      className="ghost"
      aria-label={`${label} ${T.copy}`}
      onClick={() => void navigator.clipboard.writeText(value).catch(() => undefined)}
    >
      {T.copy}
    </button>
  );
}

/** A contact line whose value, when it makes a safe address, opens through the shell's opener. */
function Contact({ label, value, href }: { label: string; value: string; href: string | null }) {
  return (
    <li>
      <span className="qm-hint">{label} </span>
      {href ? (
        <a
          href={href}
          onClick={(e) => {
            e.preventDefault();
            openUrl(href).catch((err: unknown) => showToast({ text: errorText(err) }));
          }}
        >
          {value}
        </a>
      ) : (
        <span>{value}</span>
      )}
      <Copy value={value} label={label} />
    </li>
  );
}

function Profile({ m }: { m: Member }) {
  const connected = useStore(workspace, (s) => s.conn === "connected");
  const devices = useStore(workspace, (s) => s.onlineDevices?.[m.user.id]);
  const units = useStore(workspace, (s) => s.orgUnits);
  const groups = useStore(workspace, (s) => s.groups);
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const t = setInterval(() => setNow(new Date()), LOCAL_TIME_MS);
    return () => clearInterval(t);
  }, []);
  const p = m.profile;
  const byId = new Map(units.map((u) => [u.id, u]));
  const led = units.filter((u) => u.leader_id === m.user.id).map((u) => unitPath(byId, u.id));
  const mine = Object.values(groups).filter((g) => g.member_ids.includes(m.user.id));
  const work: [string, string][] = (
    [
      [T.workInfo, unitPath(byId, p.org_unit_id) || text(p.department)],
      [T.leader, led.join(", ")],
      [T.responsibilities, text(p.responsibilities)],
      [T.location, text(p.work_location)],
      [T.hours, text(p.work_hours)],
      [T.localTime, localTime(p.timezone, now) ?? ""],
      [T.groups, mine.map((g) => g.name).join(", ")],
    ] as [string, string][]
  ).filter(([, v]) => v);
  const contacts = (
    [
      [T.email, text(p.email), mailHref(p.email)],
      [T.phone, text(p.phone), telHref(p.phone)],
      [T.mobile, text(p.mobile), telHref(p.mobile)],
    ] as [string, string, string | null][]
  ).filter(([, v]) => v);
  const status = [p.status?.emoji, p.status?.text].filter(Boolean).join(" ");
  const device = m.online && !m.is_disabled ? deviceLine(devices) : "";
  return (
    <aside
      className="qm-panel qm-profile"
      data-panel="profile"
      aria-label={m.user.display_name}
      data-user-id={m.user.id}
    >
      <header>
        {m.user.avatar_url && <img src={m.user.avatar_url} alt="" width={64} height={64} />}
        <h2>{m.user.display_name}</h2>
        <button type="button" className="ghost" aria-label={T.close} onClick={closeProfile}>
          ×
        </button>
      </header>
      {[p.job_grade, p.title].some(Boolean) && <p>{[p.job_grade, p.title].filter(Boolean).join(" · ")}</p>}
      <p>
        @{m.user.username} <Copy value={m.user.username} label="아이디" />
      </p>
      <p data-testid="profile-presence">
        {availability(m, connected, now)}
        {connected && device && ` · ${device}`}
      </p>
      {status && (
        <p>
          {status}
          {p.status?.expires_at &&
            ` · ${new Date(p.status.expires_at).toLocaleString("ko-KR", { dateStyle: "short", timeStyle: "short" })}까지`}
        </p>
      )}
      {text(p.bio) && <p>{text(p.bio)}</p>}
      {work.length > 0 && (
        <section>
          <h3>{T.workInfo}</h3>
          <dl>
            {work.map(([k, v]) => (
              <div key={k}>
                <dt>{k === T.workInfo ? "소속" : k}</dt>
                <dd>{v}</dd>
              </div>
            ))}
          </dl>
        </section>
      )}
      {contacts.length > 0 && (
        <section>
          <h3>{T.contacts}</h3>
          <ul className="qm-list">
            {contacts.map(([label, value, href]) => (
              <Contact key={label} label={label} value={value} href={href} />
            ))}
          </ul>
        </section>
      )}
    </aside>
  );
}

/** Shows the profile opened last; closes itself when that person leaves the workspace. */
export function ProfileHost() {
  const id = useStore(shown, (s) => s.userId);
  const m = useStore(workspace, (s) => (id ? s.members[id] : undefined));
  return m ? <Profile m={m} /> : null;
}
