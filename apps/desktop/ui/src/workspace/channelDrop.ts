// What dropping a channel on a place in the sidebar changes: the user's own placement of it
// (section, star, local archive) and, for those who manage channels, the category it is in
// with its place among the category's channels.
import type { Channel, Membership, NamedItem, Uuid } from "../model/types";
import { byPosition, type SidebarSection } from "./sidebar";

export type DropTarget =
  | { kind: "section"; sectionId: Uuid }
  /** The channel's default place: the plain channel folder and the automatic folders. */
  | { kind: "default" }
  /** Into a category; next to `anchorId` (before it, or after it with `after`), else at its end. */
  | { kind: "category"; categoryId: Uuid; anchorId?: Uuid | null; after?: boolean };

export interface PlacementBody {
  category_id: Uuid | null;
  anchor_id: Uuid | null;
  after: boolean;
}

export interface DropPlan {
  /** The category move, sent first: it is the step the server may refuse for want of rights. */
  placement?: PlacementBody;
  /** The user's own membership settings that would keep the channel from showing at the target. */
  membership?: Partial<Pick<Membership, "section_id" | "starred">>;
  /** Take the channel out of this device's archive folder. */
  unarchive?: boolean;
}

export interface DropInput {
  channel: Channel;
  target: DropTarget;
  /** The user's own sections, so that a channel left in a deleted one counts as in none. */
  sections: readonly NamedItem[];
  /** The channel sits in this device's archive folder. */
  archived: boolean;
  /** The user may move channels between categories. */
  mayPlace: boolean;
  /** The target category's channels in their order (for a category target): `inCategory`. */
  categoryChannels?: readonly Channel[];
}

// Folders a channel reaches by leaving the user's own placements; the archive is not one.
const DEFAULT_KEYS = new Set(["channels", "auto:frequent", "auto:quiet", "auto:inactive"]);

/** The drop target a sidebar section stands for, or null when nothing can be dropped there. */
export function dropTargetOf(g: SidebarSection, sections: readonly NamedItem[]): DropTarget | null {
  if (g.categoryId) return { kind: "category", categoryId: g.categoryId };
  if (DEFAULT_KEYS.has(g.key)) return { kind: "default" };
  if (sections.some((s) => s.id === g.key)) return { kind: "section", sectionId: g.key };
  return null;
}

/** The channels known to be in a category, in their order there. */
export const inCategory = (channels: Record<Uuid, Channel>, categoryId: Uuid): Channel[] =>
  Object.values(channels)
    .filter((c) => c.category_id === categoryId && c.kind !== "dm")
    .sort(byPosition);

/**
 * A position that shows a placed channel where it was dropped until the server's own positions
 * arrive: half a step beside its anchor, or one step past the category's last channel.
 */
export function shownPosition(order: readonly Channel[], id: Uuid, body: PlacementBody): number {
  const anchor = body.anchor_id ? order.find((c) => c.id === body.anchor_id) : undefined;
  if (anchor) return anchor.position + (body.after ? 0.5 : -0.5);
  const last = order.filter((c) => c.id !== id).at(-1);
  return last ? last.position + 1 : 0;
}

/** The ids of a category's channels once `id` is placed as the body says. */
function orderAfter(ids: readonly Uuid[], id: Uuid, body: PlacementBody): Uuid[] {
  const rest = ids.filter((x) => x !== id);
  const at = body.anchor_id ? rest.indexOf(body.anchor_id) : -1;
  if (at < 0) return [...rest, id];
  rest.splice(body.after ? at + 1 : at, 0, id);
  return rest;
}

/**
 * The changes a drop makes, or null when the drop does nothing or is not allowed (the target
 * then refuses it while dragging).
 */
export function planDrop(d: DropInput): DropPlan | null {
  const ch = d.channel;
  const own = ch.kind === "text" && !!ch.membership;
  const sectionId = ch.membership?.section_id ?? null;
  const inSection = sectionId !== null && d.sections.some((s) => s.id === sectionId);
  const starred = !!ch.membership?.starred;
  const plan: DropPlan = {};
  // leaving the star and the archive behind, or the channel would still show there
  const leaveOwnPlaces = (section: Uuid | null) => {
    const change: DropPlan["membership"] = {};
    if ((section === null ? inSection : sectionId !== section) && own) change.section_id = section;
    if (starred && own) change.starred = false;
    if (Object.keys(change).length > 0) plan.membership = change;
    if (d.archived && own) plan.unarchive = true;
  };
  const t = d.target;
  if (t.kind === "section") {
    if (!own) return null;
    leaveOwnPlaces(t.sectionId);
  } else if (t.kind === "default") {
    if (!own) return null;
    leaveOwnPlaces(null);
  } else {
    if (!d.mayPlace || ch.kind === "dm" || ch.org_unit_id) return null;
    if (t.anchorId === ch.id) return null;
    const shown = (d.categoryChannels ?? []).map((c) => c.id);
    const others = shown.filter((x) => x !== ch.id);
    const body: PlacementBody = t.anchorId
      ? { category_id: t.categoryId, anchor_id: t.anchorId, after: !!t.after }
      : { category_id: t.categoryId, anchor_id: others.at(-1) ?? null, after: true };
    const unmoved = ch.category_id === t.categoryId && orderAfter(shown, ch.id, body).join() === shown.join();
    if (!unmoved) plan.placement = body;
    leaveOwnPlaces(null);
  }
  return plan.placement || plan.membership || plan.unarchive ? plan : null;
}
