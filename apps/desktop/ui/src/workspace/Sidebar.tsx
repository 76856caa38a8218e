import { useMemo } from "react";
import { useStore } from "../store/store";
import { hiddenStore, select, workspace } from "../store/workspace";
import { signOut } from "../shell/session";
import { sidebarSections, type SidebarEntry } from "./sidebar";
import { T, badgeText } from "./texts";
import { WorkNav } from "../work/WorkNav";
import { UserPanel } from "../people/UserPanel";
import { ChannelsMenu } from "../channels/ChannelsMenu";

function Entry({ e, active }: { e: SidebarEntry; active: boolean }) {
  const ch = e.channel;
  const mark = ch.kind === "dm" ? "@" : ch.kind === "voice" ? "🔊" : ch.is_private ? "🔒" : "#";
  return (
    <li>
      <button
        type="button"
        className={`vq-side-item${active ? " active" : ""}${e.unread ? " unread" : ""}`}
        data-testid="sidebar-item"
        data-channel-id={ch.id}
        data-unread={e.unread ? "true" : undefined}
        aria-current={active ? "page" : undefined}
        onClick={() => select(ch.id)}
      >
        <span className="vq-side-mark" aria-hidden="true">
          {mark}
        </span>
        <span className="vq-side-name">{e.title}</span>
        {e.badge > 0 && (
          <span className="vq-badge" data-testid="badge">
            {badgeText(e.badge)}
          </span>
        )}
      </button>
    </li>
  );
}

export function Sidebar() {
  const channels = useStore(workspace, (s) => s.channels);
  const reads = useStore(workspace, (s) => s.reads);
  const sections = useStore(workspace, (s) => s.sections);
  const me = useStore(workspace, (s) => s.me);
  const conn = useStore(workspace, (s) => s.conn);
  const activeId = useStore(workspace, (s) => s.activeId);
  const hidden = useStore(hiddenStore, (s) => s.upTo);
  const groups = useMemo(
    () => sidebarSections({ channels, reads, sections, meId: me?.user.id ?? null, me: me?.user ?? null, hidden }),
    [channels, reads, sections, me, hidden],
  );
  return (
    <nav className="vq-sidebar" data-testid="sidebar" aria-label={T.workspace}>
      <header className="vq-side-head">
        <img src="/app-icon.svg" width={24} height={24} alt="" />
        <span className="vq-brand">
          {T.brand}
          <b>{T.brandBold}</b>
        </span>
        <span className="vq-conn" data-conn={conn}>
          {conn === "connected" ? T.connected : T.connecting}
        </span>
      </header>
      <div className="vq-side-scroll">
        <WorkNav />
        {groups.map((g) => (
          <section key={g.key} className="vq-side-section" aria-label={g.title}>
            <h2>{g.title}</h2>
            {g.key === "channels" && <ChannelsMenu />}
            {g.entries.length === 0 && g.empty ? (
              <p className="vq-side-empty">{g.empty}</p>
            ) : (
              <ul>
                {g.entries.map((e) => (
                  <Entry key={e.channel.id} e={e} active={e.channel.id === activeId} />
                ))}
              </ul>
            )}
          </section>
        ))}
      </div>
      <footer className="vq-user">
        <UserPanel />
        <span className="vq-me">{me?.user.display_name ?? ""}</span>
        {me?.invisible && <span className="vq-hint">{T.invisible}</span>}
        <button type="button" className="secondary" onClick={() => void signOut()}>
          {T.signOut}
        </button>
      </footer>
    </nav>
  );
}
