import { Fragment, useEffect, useMemo, useState } from "react";
import { useStore } from "../store/store";
import { env, hiddenStore, select, workspace } from "../store/workspace";
import { useNow } from "../ui/useNow";
import { folderStore, noteUse, syncFolders } from "../store/folders";
import { currentEntry, sidebarSections, type SidebarEntry, type SidebarSection } from "../workspace/sidebar";
import { VIEWS } from "./views";
import { openView } from "../store/nav";
import { T, badgeText } from "../workspace/texts";
import { useApprovalStatus } from "../approval/status";
import { UserPanel } from "../people/UserPanel";
import { ChannelsMenu } from "../channels/ChannelsMenu";
import { VoiceParticipants } from "../voice/Participants";
import { VoiceBar } from "../voice/VoiceRoom";
import { SectionMenu, shownCategoryIds, useManager } from "./SectionMenus";
import { ChannelManager } from "../channels/ChannelManager";
import { MENU } from "../channels/texts";
import { windowDrag } from "../ui/windowDrag";
import { dragRow, useDropPlace } from "../workspace/ChannelDrag";
import { Icon } from "../ui/icons";
import "./shell.css";

const COLLAPSED_KEY = "qm.sidebar.collapsed";
const REFOLD_MS = 600_000;

function readCollapsed(): Record<string, boolean> {
  try {
    const v = JSON.parse(localStorage.getItem(COLLAPSED_KEY) ?? "{}") as unknown;
    return v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, boolean>) : {};
  } catch {
    return {};
  }
}

function Entry({ e, active }: { e: SidebarEntry; active: boolean }) {
  const ch = e.channel;
  const mark =
    ch.kind === "dm" ? "@" : ch.kind === "voice" ? <Icon name="voice" /> : ch.is_private ? <Icon name="lock" /> : "#";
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
        {...dragRow(ch)}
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
      {ch.kind === "voice" && <VoiceParticipants channelId={ch.id} />}
    </li>
  );
}

function Navigation() {
  const state = useStore(workspace, (s) => s);
  const entries = VIEWS.filter((v) => v.label && (v.shown?.(state) ?? true));
  if (entries.length === 0) return null;
  return (
    <ul className="vq-side-nav">
      {entries.map((v) => {
        const n = v.count?.(state) ?? 0;
        const active = state.view.kind === v.kind;
        return (
          <li key={v.kind}>
            <button
              type="button"
              className={`vq-side-item${active ? " active" : ""}${n > 0 ? " unread" : ""}`}
              data-testid="nav-entry"
              data-view={v.kind}
              aria-current={active ? "page" : undefined}
              onClick={() => openView(v.kind)}
            >
              <span className="vq-side-name">{v.label}</span>
              {n > 0 && <span className="vq-badge">{badgeText(n)}</span>}
            </button>
          </li>
        );
      })}
    </ul>
  );
}

function Section({
  g,
  currentId,
  toggle,
  categoryIds,
}: {
  g: SidebarSection;
  /** The channel whose entry in this section is the current one. */
  currentId: string | null;
  toggle: () => void;
  categoryIds: readonly string[];
}) {
  const drop = useDropPlace(g);
  return (
    <section className={`vq-side-section${drop.over ? " drop-over" : ""}`} aria-label={g.title} {...drop.handlers}>
      <h2>
        <button type="button" className="vq-side-toggle" aria-expanded={!g.collapsed} onClick={toggle}>
          {g.title}
          {g.compact && <span className="vq-hint"> {g.size}</span>}
          {g.collapsed && g.compact && (g.unreadCount ?? 0) > 0 && (
            <span className="vq-badge">{badgeText(g.unreadCount!)}</span>
          )}
        </button>
      </h2>
      {g.key === "channels" ? (
        <ChannelsMenu />
      ) : (
        <SectionMenu g={g} first={categoryIds[0] === g.categoryId} last={categoryIds.at(-1) === g.categoryId} />
      )}
      {g.entries.length === 0 && g.empty ? (
        <p className="vq-side-empty">{g.empty}</p>
      ) : (
        <ul>
          {g.entries.map((e) => (
            <Entry key={e.channel.id} e={e} active={e.channel.id === currentId} />
          ))}
        </ul>
      )}
    </section>
  );
}

/** While the automatic folders sort the channels, the channel manager is one press away below them. */
function ManagerEntry() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" className="vq-side-item" onClick={() => setOpen(true)}>
        <span className="vq-side-name">{MENU.manager}</span>
      </button>
      {open && <ChannelManager onClose={() => setOpen(false)} />}
    </>
  );
}

/** Opening a channel that was not already open in the channel view counts as a use of it. */
function useChannelUse(): void {
  const open = useStore(workspace, (s) => (s.view.kind === "channel" ? s.activeId : null));
  useEffect(() => {
    if (open) noteUse(open);
  }, [open]);
}

export function Sidebar() {
  useApprovalStatus();
  const channels = useStore(workspace, (s) => s.channels);
  const reads = useStore(workspace, (s) => s.reads);
  const sections = useStore(workspace, (s) => s.sections);
  const orgUnits = useStore(workspace, (s) => s.orgUnits);
  const categories = useStore(workspace, (s) => s.categories);
  const myUnitId = useStore(workspace, (s) => (s.me ? (s.members[s.me.user.id]?.profile.org_unit_id ?? null) : null));
  const manager = useManager();
  const me = useStore(workspace, (s) => s.me);
  const conn = useStore(workspace, (s) => s.conn);
  const activeId = useStore(workspace, (s) => s.activeId);
  const hidden = useStore(hiddenStore, (s) => s.upTo);
  const folders = useStore(folderStore, (s) => s);
  const [collapsed, setCollapsed] = useState(readCollapsed);
  const now = useNow(REFOLD_MS);
  useChannelUse();
  const joined = useMemo(
    () =>
      Object.values(channels)
        .filter((c) => c.kind === "text" && c.membership)
        .map((c) => c.id),
    [channels],
  );
  useEffect(() => syncFolders(joined), [joined]);
  const groups = useMemo(
    () =>
      sidebarSections({
        channels,
        reads,
        sections,
        meId: me?.user.id ?? null,
        me: me?.user ?? null,
        hidden,
        folders,
        now: Math.max(now, env.now()),
        collapsed,
        activeId,
        orgUnits,
        categories,
        myUnitId,
        manager,
      }),
    [channels, reads, sections, me, hidden, folders, now, collapsed, activeId, orgUnits, categories, myUnitId, manager],
  );
  const categoryIds = useMemo(() => shownCategoryIds(groups, categories), [groups, categories]);
  const channelView = useStore(workspace, (s) => s.view.kind === "channel");
  const current = currentEntry(groups, activeId, channelView);
  const toggle = (g: SidebarSection) => {
    const next = { ...collapsed, [g.key]: !g.collapsed };
    setCollapsed(next);
    try {
      localStorage.setItem(COLLAPSED_KEY, JSON.stringify(next));
    } catch {
      // the state still holds for this session
    }
  };
  return (
    <nav className="vq-sidebar" data-testid="sidebar" aria-label={T.workspace}>
      <header className="vq-side-head" {...windowDrag}>
        <img src="/app-icon.svg" width={24} height={24} alt="" />
        <span className="vq-brand">
          {T.brand}
          <b>{T.brandBold}</b>
        </span>
        <span className="vq-side-conn" data-conn={conn}>
          {conn === "connected" ? T.connected : T.connecting}
        </span>
      </header>
      <div className="vq-side-scroll">
        <Navigation />
        {folders.sessionOnly && (
          <p className="vq-side-empty" role="status">
            {T.foldersSessionOnly}
          </p>
        )}
        {groups.map((g, i) => (
          <Fragment key={g.key}>
            <Section
              g={g}
              currentId={current?.section === g.key ? current.id : null}
              toggle={() => toggle(g)}
              categoryIds={categoryIds}
            />
            {g.compact && !groups[i + 1]?.compact && <ManagerEntry />}
          </Fragment>
        ))}
      </div>
      <VoiceBar />
      <footer className="vq-user">
        <UserPanel />
      </footer>
    </nav>
  );
}
