// How the user's channels are arranged in the sidebar's sections.
import type { Channel, NamedItem, ReadState, User, Uuid } from "../model/types";
import { dmCount, dmListed, mentionCount, isUnread, type ById } from "../store/workspace";
import { DEFAULT_RULES, FOLDER_ORDER, placeChannels, type FolderName, type FolderStore } from "./folders";
import { T } from "./texts";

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
}

const collator = new Intl.Collator("ko");
const byPosition = (a: Channel, b: Channel) => a.position - b.position || collator.compare(a.name, b.name);

/** A direct message is titled by the people in it other than the user (the user alone: himself). */
export function channelTitle(ch: Channel, meId: Uuid | null, me: User | null): string {
  if (ch.kind !== "dm") return ch.name;
  const others = (ch.recipients ?? []).filter((u) => u.id !== meId);
  if (others.length === 0) return me?.display_name ?? ch.name;
  return others.map((u) => u.display_name).join(", ");
}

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
 * the user's sections, the channel folders, direct messages and voice channels. A collapsed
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
