// A colleague's profile, opened from the people menus: who he is, whether he can be reached,
// his work information and his contacts.
import { useEffect, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { openContactLink } from "../contract/shell";
import type { Member } from "../model/types";
import { useEscapeClose } from "../preview";
import { showToast } from "../shell/toast";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { MENU_TEXTS } from "./menus";
import { unitPath } from "./org";
import { availability, contactAddress, deviceKinds, localTime, PROFILE_TEXTS as T } from "./profile";

/** Puts a value on the clipboard and says so, or says why not. */
export function copy(label: string, text: string): void {
  navigator.clipboard.writeText(text).then(
    () => showToast({ text: label + MENU_TEXTS.copiedSuffix }),
    () => showToast({ text: MENU_TEXTS.copyFailed }),
  );
}

const clock = (d: Date) =>
  d.toLocaleString("ko-KR", { month: "numeric", day: "numeric", hour: "2-digit", minute: "2-digit" });

/** The current time, moving on every 30 seconds while the view is open. */
function useNow(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const t = setInterval(() => setNow(new Date()), 30_000);
    return () => clearInterval(t);
  }, []);
  return now;
}

const text = (v: unknown) => (typeof v === "string" && v.trim() !== "" ? v : null);

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div>
      <dt>{label}</dt>
      <dd>{children}</dd>
    </div>
  );
}

function Contact({ label, kind, value }: { label: string; kind: "mail" | "phone"; value: string }) {
  const address = contactAddress(kind, value);
  return (
    <Fact label={label}>
      {address ? (
        <a
          href={(kind === "mail" ? "mailto:" : "tel:") + address}
          onClick={(e) => {
            e.preventDefault();
            void openContactLink(kind, address);
          }}
        >
          {value}
        </a>
      ) : (
        value
      )}{" "}
      <button type="button" className="secondary" onClick={() => copy(T.copy(label), value)}>
        {T.copy(label)}
      </button>
    </Fact>
  );
}

/** The profile of one person as a dialog; it follows the person's record as it changes. */
export function ProfileView({ person, onClose }: { person: Member; onClose: () => void }) {
  const m = useStore(workspace, (s) => s.members[person.user.id]) ?? person;
  const connected = useStore(workspace, (s) => s.conn === "connected" && s.onlineDevices !== null);
  const devices = useStore(workspace, (s) => s.onlineDevices?.[person.user.id]);
  const units = useStore(workspace, (s) => s.orgUnits);
  const groups = useStore(workspace, (s) => s.groups);
  const now = useNow();
  useEscapeClose(onClose);
  const p = m.profile;
  const status = p.status?.text || p.status?.emoji ? p.status : null;
  const kinds = connected && m.online ? deviceKinds(devices) : [];
  const path = unitPath(units, p.org_unit_id) || text(p.department);
  const leads = units.filter((u) => u.leader_id === m.user.id).map((u) => u.name);
  const inGroups = Object.values(groups)
    .filter((g) => g.member_ids.includes(m.user.id))
    .map((g) => g.name);
  const time = localTime(p.timezone, now);
  const work: [string, string | null][] = [
    [T.unit, path],
    [T.leads, leads.join(", ") || null],
    [T.responsibilities, text(p.responsibilities)],
    [T.location, text(p.work_location)],
    [T.hours, text(p.work_hours)],
    [T.localTime, time],
    [T.groups, inGroups.join(", ") || null],
  ];
  const contacts = (
    [
      [T.email, "mail", text(p.email)],
      [T.phone, "phone", text(p.phone)],
      [T.mobile, "phone", text(p.mobile)],
    ] as const
  ).filter(([, , v]) => v !== null);
  // drawn over the whole page, whichever row of a list opened it
  return createPortal(
    <div className="qm-modal qm-profile" role="dialog" aria-label={T.title(m.user.display_name)}>
      <header>
        {m.user.avatar_url && <img className="qm-profile-avatar" src={m.user.avatar_url} alt="" />}
        <h2>{m.user.display_name}</h2>
        <p className="qm-hint">{[text(p.job_grade), text(p.title)].filter(Boolean).join(" · ")}</p>
        <p>
          @{m.user.username}{" "}
          <button type="button" className="secondary" onClick={() => copy(T.copyUsername, m.user.username)}>
            {T.copyUsername}
          </button>
        </p>
        <p data-testid="profile-presence">{[availability(m, connected, now, clock), ...kinds].join(" · ")}</p>
      </header>
      {status && (
        <p>
          {status.emoji} {status.text}
          {status.expires_at && <span className="qm-hint"> {T.statusUntil(clock(new Date(status.expires_at)))}</span>}
        </p>
      )}
      {text(p.bio) && <p>{p.bio as string}</p>}
      {work.some(([, v]) => v) && (
        <section aria-label={T.workInfo}>
          <h3>{T.workInfo}</h3>
          <dl>
            {work.map(
              ([label, v]) =>
                v && (
                  <Fact key={label} label={label}>
                    {v}
                  </Fact>
                ),
            )}
          </dl>
        </section>
      )}
      {contacts.length > 0 && (
        <section aria-label={T.contacts}>
          <h3>{T.contacts}</h3>
          <dl>
            {contacts.map(([label, kind, v]) => (
              <Contact key={label} label={label} kind={kind} value={v!} />
            ))}
          </dl>
        </section>
      )}
      <footer>
        <button type="button" onClick={onClose}>
          {T.close}
        </button>
      </footer>
    </div>,
    document.body,
  );
}
