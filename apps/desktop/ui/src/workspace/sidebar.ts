// How the user's channels are arranged in the sidebar's sections.
import type { Channel, NamedItem, ReadState, User, Uuid } from "../model/types";
import { dmCount, dmListed, mentionCount, isUnread, type ById } from "../store/workspace";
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
}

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
  const mine = Object.values(s.channels).filter((c) => c.membership);
  const text = mine.filter((c) => c.kind === "text").sort(byPosition);
  const starred = text.filter((c) => c.membership?.starred);
  const inSection = (c: Channel) =>
    !!c.membership?.section_id && s.sections.some((x) => x.id === c.membership?.section_id);
  const rest = text.filter((c) => !c.membership?.starred && !inSection(c));
  const lastOf = (c: Channel) => s.reads[c.id]?.last_message_id ?? "";
  const dms = mine
    .filter((c) => c.kind === "dm" && dmListed(c.id, s, s.hidden))
    .sort((a, b) => (lastOf(a) < lastOf(b) ? 1 : lastOf(a) > lastOf(b) ? -1 : 0));
  const voice = Object.values(s.channels)
    .filter((c) => c.kind === "voice" && !c.org_unit_id && !c.category_id)
    .sort(byPosition);

  const out: SidebarSection[] = [];
  if (starred.length > 0) out.push({ key: "starred", title: T.starred, entries: starred.map(entry) });
  for (const sec of [...s.sections].sort((a, b) => a.position - b.position)) {
    const entries = text.filter((c) => !c.membership?.starred && c.membership?.section_id === sec.id).map(entry);
    out.push({ key: sec.id, title: sec.name, entries, empty: T.sectionEmpty });
  }
  out.push({ key: "channels", title: T.channels, entries: rest.map(entry), empty: T.channelsEmpty });
  out.push({ key: "dms", title: T.dms, entries: dms.map(entry), empty: T.dmsEmpty });
  if (voice.length > 0) out.push({ key: "voice", title: T.voice, entries: voice.map(entry) });
  return out;
}
