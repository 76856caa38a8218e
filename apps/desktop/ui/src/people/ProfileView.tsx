// A person's profile: who he is, whether he can be reached, his work information and his
// contacts. Any view opens it with the store's `openProfile(userId)`; `ProfileHost` shows the one opened,
// over the right edge of the window, and it follows the person's record as it changes.
import { useMemo, type ReactNode } from "react";
import { useNow } from "../ui/useNow";
import { openContactLink } from "../contract/shell";
import type { Member } from "../model/types";
import { Dialog } from "../ui/Dialog";
import { showToast } from "../store/toast";
import { useStore } from "../store/store";
import { profileShown } from "../store/nav";
import { workspace } from "../store/workspace";
import { MENU_TEXTS } from "./texts";
import { openOrgOn } from "./orgFocus";
import { unitPath } from "../model/org";
import { clock, contactAddress, localTime, presenceLine } from "./profile";
import { PROFILE as T } from "./texts";
import "./profile.css";

const closeProfile = () => profileShown.set({ userId: null });

/** Puts a value on the clipboard and says so, or says why not. */
export function copy(label: string, text: string): void {
  navigator.clipboard.writeText(text).then(
    () => showToast({ text: label + MENU_TEXTS.copiedSuffix }),
    () => showToast({ text: MENU_TEXTS.copyFailed }),
  );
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

/** A contact whose value, when it makes a safe address, opens through the shell's opener. */
function Contact({ label, kind, value }: { label: string; kind: "mail" | "phone"; value: string }) {
  const address = contactAddress(kind, value);
  return (
    <Fact label={label}>
      {address ? (
        <a
          href={(kind === "mail" ? "mailto:" : "tel:") + address}
          onClick={(e) => {
            e.preventDefault();
            void openContactLink(kind, address, (t) => showToast({ text: t }));
          }}
        >
          {value}
        </a>
      ) : (
        value
      )}{" "}
      <button type="button" onClick={() => copy(T.copy(label), value)}>
        {T.copy(label)}
      </button>
    </Fact>
  );
}

/** What the profile says about the person, wherever it is drawn. */
export function ProfileBody({ m }: { m: Member }) {
  const connected = useStore(workspace, (s) => s.conn === "connected" && s.onlineDevices !== null);
  const devices = useStore(workspace, (s) => s.onlineDevices?.[m.user.id]);
  const units = useStore(workspace, (s) => s.orgUnits);
  const groups = useStore(workspace, (s) => s.groups);
  // the local time and the presence line move on every 30 seconds while the view is open
  const nowMs = useNow(30_000, Date.now);
  const now = useMemo(() => new Date(nowMs), [nowMs]);
  const p = m.profile;
  const status = p.status?.text || p.status?.emoji ? p.status : null;
  const work: [string, string | null][] = [
    [T.unit, unitPath(units, p.org_unit_id) || text(p.department)],
    [
      T.leads,
      units
        .filter((u) => u.leader_id === m.user.id)
        .map((u) => u.name)
        .join(", ") || null,
    ],
    [T.responsibilities, text(p.responsibilities)],
    [T.location, text(p.work_location)],
    [T.hours, text(p.work_hours)],
    [T.localTime, localTime(p.timezone, now)],
    [
      T.groups,
      Object.values(groups)
        .filter((g) => g.member_ids.includes(m.user.id))
        .map((g) => g.name)
        .join(", ") || null,
    ],
  ];
  const contacts = (
    [
      [T.email, "mail", text(p.email)],
      [T.phone, "phone", text(p.phone)],
      [T.mobile, "phone", text(p.mobile)],
    ] as const
  ).filter(([, , v]) => v !== null);
  return (
    <>
      <header>
        {m.user.avatar_url ? (
          <img src={m.user.avatar_url} alt="" width={56} height={56} />
        ) : (
          <span className="qm-avatar" aria-hidden="true">
            {m.user.display_name[0]}
          </span>
        )}
        <h2>{m.user.display_name}</h2>
        <p className="qm-hint">{[text(p.job_grade), text(p.title)].filter(Boolean).join(" · ")}</p>
        <p>
          @{m.user.username}{" "}
          <button type="button" onClick={() => copy(T.copyUsername, m.user.username)}>
            {T.copyUsername}
          </button>
        </p>
        <p data-testid="profile-presence">{presenceLine(m, connected, devices, now, clock)}</p>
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
    </>
  );
}

function Profile({ m, unitId }: { m: Member; unitId: string | null }) {
  const unit = useStore(workspace, (s) => (unitId ? s.orgUnits.find((u) => u.id === unitId) : undefined));
  // drawn over the whole page, whichever row or menu opened it
  return (
    <Dialog
      className="qm-panel qm-profile"
      title={T.title(m.user.display_name)}
      onClose={closeProfile}
      data={{ "data-panel": "profile", "data-user-id": m.user.id }}
    >
      <ProfileBody m={m} />
      <footer>
        {unit && (
          <button
            type="button"
            aria-label={T.backToUnit(unit.name)}
            onClick={() => {
              closeProfile();
              openOrgOn(unit.id);
            }}
          >
            ‹ {unit.name}
          </button>
        )}
        <button type="button" onClick={closeProfile}>
          {T.close}
        </button>
      </footer>
    </Dialog>
  );
}

/** Shows the profile opened last; closes itself when that person leaves the workspace. */
export function ProfileHost() {
  const id = useStore(profileShown, (s) => s.userId);
  const unitId = useStore(profileShown, (s) => s.unitId ?? null);
  const m = useStore(workspace, (s) => (id ? s.members[id] : undefined));
  return m ? <Profile m={m} unitId={unitId} /> : null;
}
