import { useMemo, useState } from "react";
import type { ClientDevice, Member } from "../model/types";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { unitPath } from "../model/org";
import { clock, presenceLine } from "./profile";
import { PersonRow } from "./PersonMenu";
import { ONLINE as T } from "./texts";
import { VirtualList } from "../ui/VirtualList";
import "./panels.css";

const collator = new Intl.Collator("ko");

/**
 * What a row says before the person's title: notifications paused, then away, then answering
 * on mobile when that is the first of several kinds of device; null when none holds.
 */
export function onlinePrefix(m: Member, devices: readonly ClientDevice[] | undefined, now: number): string | null {
  if (m.profile.dnd_until && Date.parse(m.profile.dnd_until) > now) return T.dnd;
  if (m.profile.away || m.auto_away) return T.away;
  const kinds = [...new Set(devices ?? [])];
  return kinds.length > 1 && kinds[0] === "mobile" ? T.mobileFirst : null;
}

// Colleagues online now, searchable by name, grade, title, unit, work and place.
export function OnlinePanel() {
  const members = useStore(workspace, (s) => s.members);
  const units = useStore(workspace, (s) => s.orgUnits);
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const devices = useStore(workspace, (s) => s.onlineDevices);
  const known = devices !== null;
  const [q, setQ] = useState("");
  const byId = useMemo(() => new Map(units.map((u) => [u.id, u])), [units]);
  const online = useMemo(
    () =>
      Object.values(members)
        .filter((m) => m.online && !m.is_disabled && m.user.id !== meId)
        .sort((a, b) => collator.compare(a.user.display_name, b.user.display_name)),
    [members, meId],
  );
  const needle = q.trim().toLowerCase();
  const shown = needle
    ? online.filter((m) =>
        [
          m.user.display_name,
          m.user.username,
          m.profile.job_grade,
          m.profile.title,
          unitPath(byId, m.profile.org_unit_id) || m.profile.department,
          m.profile.responsibilities,
          m.profile.work_location,
        ].some((f) => typeof f === "string" && f.toLowerCase().includes(needle)),
      )
    : online;
  return (
    <aside className="qm-panel qm-people-panel" data-panel="online" aria-label={T.title}>
      <header className="qm-view-head">
        <h2>{T.title}</h2>
        <span className="qm-hint">{needle ? T.found(shown.length, online.length) : T.count(online.length)}</span>
      </header>
      <input
        type="search"
        aria-label={T.search}
        placeholder={T.search}
        value={q}
        onChange={(e) => setQ(e.currentTarget.value)}
      />
      {!known ? (
        <p className="qm-empty">{T.unknown}</p>
      ) : shown.length === 0 ? (
        <p className="qm-empty">{needle ? T.noResults : T.none}</p>
      ) : (
        <VirtualList
          items={shown}
          rowHeight={48}
          height={640}
          keyOf={(m) => m.user.id}
          render={(m) => (
            <PersonRow person={m} testId="person-row" block pressOpens="conversation">
              <span className="qm-person-name">{m.user.display_name}</span>
              <span className="qm-presence" data-testid="person-presence">
                {presenceLine(m, known, devices[m.user.id], new Date(), clock)}
                {(m.profile.status?.emoji || m.profile.status?.text) &&
                  ` · ${[m.profile.status.emoji, m.profile.status.text].filter(Boolean).join(" ")}`}
              </span>
              <span className="qm-hint">
                {onlinePrefix(m, devices[m.user.id], Date.now())?.concat(" · ")}
                {m.profile.title && m.profile.title !== m.profile.job_grade
                  ? [m.profile.title, unitPath(byId, m.profile.org_unit_id)].filter(Boolean).join(" · ")
                  : unitPath(byId, m.profile.org_unit_id) || "@" + m.user.username}
              </span>
            </PersonRow>
          )}
        />
      )}
    </aside>
  );
}
