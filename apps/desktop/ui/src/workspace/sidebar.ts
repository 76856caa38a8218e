// How the user's channels are arranged in the sidebar's sections.
import type { Channel, NamedItem, OrgUnit, ReadState, User, Uuid } from "../model/types";
import { buildChart } from "../model/chart";
import { unitChain } from "../model/org";
import { dmCount, dmListed, mentionCount, isUnread, type ById } from "../store/workspace";
import { DEFAULT_RULES, FOLDER_ORDER, placeChannels, type FolderName, type FolderStore } from "../model/folders";
import { T } from "./texts";
import { categoryOrder, channelTitle } from "../model/channels";

export interface SidebarEntry {
  channel: Channel;
  title: string;
  unread: boolean;
  badge: number;
}

export interface SidebarSection {
  key: string;
  title: string;
  entries: SidebarEntry[];
  empty?: string;
  /** A folder of the automatic organisation: shows its size, and only its unread count when collapsed. */
  compact?: boolean;
  size?: number;
  unreadCount?: number;
  collapsed?: boolean;
  /** The organisation unit of a unit group, the category of a category group. */
  unitId?: Uuid;
  categoryId?: Uuid;
}

const collator = new Intl.Collator("ko");
export const byPosition = (a: Channel, b: Channel) => a.position - b.position || collator.compare(a.name, b.name);

export interface SidebarInput {
  channels: ById<Channel>;
  reads: ById<ReadState>;
  sections: readonly NamedItem[];
  meId: Uuid | null;
  me: User | null;
  hidden: ById<Uuid>;
  folders?: FolderStore;
  now?: number;
  /** Section key → collapsed, as the user left them. */
  collapsed?: Record<string, boolean>;
  activeId?: Uuid | null;
  orgUnits?: readonly OrgUnit[];
  categories?: readonly NamedItem[];
  /** The user's own organisation unit. */
  myUnitId?: Uuid | null;
  /** Whether the user manages channels: empty categories show only then. */
  manager?: boolean;
}

/** Units in the organisation chart's order: depth first, the user's own branch first among siblings. */
export function unitsInChartOrder(units: readonly OrgUnit[], myUnit: Uuid | null): OrgUnit[] {
  const { children } = buildChart(units, [], myUnit);
  const out: OrgUnit[] = [];
  const seen = new Set<Uuid>();
  const walk = (parent: Uuid | null) => {
    for (const u of children.get(parent) ?? []) {
      if (seen.has(u.id)) continue;
      seen.add(u.id);
      out.push(u);
      walk(u.id);
    }
  };
  walk(null);
  return out;
}

const FOLDER_TITLES: Record<FolderName, string> = {
  frequent: T.frequent,
  channels: T.regularChannels,
  quiet: T.quiet,
  inactive: T.inactive,
  archived: T.archived,
};

/**
 * The sidebar's sections, top to bottom: new mentions hidden in folders, starred channels,
 * the user's sections, organisation-unit groups, categories, the channel folders, direct
 * messages and voice channels. A collapsed
 * section keeps the active channel and, unless it is a compact folder, the unread ones.
 */
export function sidebarSections(s: SidebarInput): SidebarSection[] {
  const entry = (ch: Channel): SidebarEntry => {
    const r = s.reads[ch.id];
    const badge = ch.kind === "dm" ? dmCount(r) : mentionCount(r);
    return {
      channel: ch,
      title: channelTitle(ch, s.meId, s.me),
      unread: badge > 0 || (isUnread(r) && !ch.membership?.muted),
      badge,
    };
  };
  const collapsedState = s.collapsed ?? {};
  const fold = (sec: SidebarSection, startsCollapsed = false): SidebarSection => {
    const collapsed = collapsedState[sec.key] ?? startsCollapsed;
    if (!collapsed) return sec;
    const keep = (e: SidebarEntry) => e.channel.id === s.activeId || (!sec.compact && e.unread);
    return { ...sec, collapsed, entries: sec.entries.filter(keep), empty: undefined };
  };
  const mine = Object.values(s.channels).filter((c) => c.membership);
  const text = mine.filter((c) => c.kind === "text").sort(byPosition);
  const starred = text.filter((c) => c.membership?.starred);
  const inSection = (c: Channel) =>
    !!c.membership?.section_id && s.sections.some((x) => x.id === c.membership?.section_id);
  const placement = placeChannels(text, s.folders ?? { rules: DEFAULT_RULES, usage: {} }, s.now ?? 0, inSection);
  const lastOf = (c: Channel) => s.reads[c.id]?.last_message_id ?? "";
  const dms = mine
    .filter((c) => c.kind === "dm" && dmListed(c.id, s, s.hidden))
    .sort((a, b) => (lastOf(a) < lastOf(b) ? 1 : lastOf(a) > lastOf(b) ? -1 : 0));
  const voice = Object.values(s.channels)
    .filter((c) => c.kind === "voice" && !c.org_unit_id && !c.category_id)
    .sort(byPosition);

  const out: SidebarSection[] = [];
  const hiddenMentions = text.filter((c) => {
    const f = placement.folder[c.id];
    return !!f && (placement.active ? f !== "frequent" && f !== "channels" : f === "archived");
  });
  const mentions = hiddenMentions.map(entry).filter((e) => e.badge > 0);
  if (mentions.length > 0) out.push(fold({ key: "mentions", title: T.newMentions, entries: mentions }));
  if (starred.length > 0) out.push(fold({ key: "starred", title: T.starred, entries: starred.map(entry) }));
  for (const sec of [...s.sections].sort((a, b) => a.position - b.position)) {
    const entries = text.filter((c) => !c.membership?.starred && c.membership?.section_id === sec.id).map(entry);
    out.push(fold({ key: sec.id, title: sec.name, entries, empty: T.sectionEmpty }));
  }
  // Channels the user placed himself (starred, in a section) stay where he put them.
  const placedByUser = (c: Channel) => c.kind === "text" && (!!c.membership?.starred || inSection(c));
  const bound = Object.values(s.channels)
    .filter((c) => c.kind !== "dm" && !placedByUser(c))
    .sort(byPosition);
  const ownUnits = new Set(unitChain(s.orgUnits ?? [], s.myUnitId).map((u) => u.id));
  for (const unit of unitsInChartOrder(s.orgUnits ?? [], s.myUnitId ?? null)) {
    const entries = bound
      .filter((c) => c.org_unit_id === unit.id && (!!c.membership || (c.kind === "voice" && ownUnits.has(unit.id))))
      .map(entry);
    if (entries.length > 0) out.push(fold({ key: `unit:${unit.id}`, title: unit.name, entries, unitId: unit.id }));
  }
  for (const cat of categoryOrder(s.categories ?? [])) {
    const entries = bound
      .filter((c) => c.category_id === cat.id && !c.org_unit_id && (c.kind === "voice" || !!c.membership))
      .map(entry);
    if (entries.length > 0 || s.manager)
      out.push(fold({ key: `cat:${cat.id}`, title: cat.name, entries, categoryId: cat.id }));
  }
  for (const name of FOLDER_ORDER) {
    const entries = text.filter((c) => placement.folder[c.id] === name).map(entry);
    if (!placement.active) {
      if (name === "channels") out.push(fold({ key: "channels", title: T.channels, entries, empty: T.channelsEmpty }));
      else if (name === "archived" && entries.length > 0)
        out.push(fold({ key: "auto:archived", title: T.archived, entries }));
      continue;
    }
    const folder: SidebarSection = {
      key: name === "channels" ? "channels" : `auto:${name}`,
      title: FOLDER_TITLES[name],
      entries,
      compact: true,
      size: entries.length,
      unreadCount: entries.filter((e) => e.unread).length,
      ...(name === "channels" ? { empty: T.channelsEmpty } : {}),
    };
    if (entries.length > 0 || name === "channels") out.push(fold(folder, name !== "frequent"));
  }
  out.push(fold({ key: "dms", title: T.dms, entries: dms.map(entry), empty: T.dmsEmpty }));
  if (voice.length > 0) out.push(fold({ key: "voice", title: T.voice, entries: voice.map(entry) }));
  return out;
}

/**
 * The one channel entry shown as current: the open channel's first entry (a channel with new
 * mentions is listed again in its folder), and none while another view is open.
 */
export function currentEntry(
  groups: readonly SidebarSection[],
  activeId: Uuid | null,
  channelView: boolean,
): { section: string; id: Uuid } | null {
  if (!channelView || !activeId) return null;
  const g = groups.find((s) => s.entries.some((e) => e.channel.id === activeId));
  return g ? { section: g.key, id: activeId } : null;
}
