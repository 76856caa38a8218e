import type { Channel, NamedItem, ReadState, Uuid } from "../model/types";
import { MANAGER as T } from "./texts";

// Rows of the bulk channel manager: where each channel sits, when it was last used and
// written in, and the filters, order and actions over them.

export interface Usage {
  since?: number;
  last?: number;
  archived?: boolean;
}

export interface Row {
  channel: Channel;
  place: string;
  sectionId: Uuid | null;
  starred: boolean;
  folder: string | null;
  lastUse: number | null;
  lastMessage: number | null;
  idleDays: number;
  muted: boolean;
  archived: boolean;
}

export type Sort = "activity" | "idle" | "message" | "name";
export type Action = "move" | "mute" | "unmute" | "archive" | "restore" | "leave";

/**
 * Where "move" takes the channels: a section's id, the default place (null), or NEW_SECTION
 * for a section made first.
 */
export type MoveTarget = Uuid | null;
export const NEW_SECTION = "new";

const DAY = 86_400_000;
const collator = new Intl.Collator("ko");

/** The creation time kept in a time-ordered (version 7) UUID, or null for any other id. */
export function idTime(id: string | null | undefined): number | null {
  if (!id || !/^[0-9a-f]{8}-[0-9a-f]{4}-7/i.test(id)) return null;
  return parseInt(id.replace(/-/g, "").slice(0, 12), 16);
}

export function managerRows(
  channels: readonly Channel[],
  reads: Readonly<Record<string, ReadState | undefined>>,
  usage: Readonly<Record<string, Usage | undefined>>,
  sections: readonly NamedItem[],
  folderOf: (id: string) => string | null,
  now: number,
): Row[] {
  return channels
    .filter((c) => c.kind === "text" && c.membership)
    .map((c) => {
      const u = usage[c.id] ?? {};
      const folder = folderOf(c.id);
      const sectionOf = sections.find((s) => s.id === c.membership?.section_id);
      const section = sectionOf?.name;
      const place =
        folder ?? (c.membership?.starred ? T.starred : (section ?? (c.org_unit_id ? T.unitChannel : T.plainChannel)));
      const from = u.last ?? u.since ?? now;
      return {
        channel: c,
        place,
        sectionId: sectionOf?.id ?? null,
        starred: !!c.membership?.starred,
        folder,
        lastUse: u.last ?? null,
        lastMessage: idTime(reads[c.id]?.last_message_id),
        idleDays: Math.max(0, Math.floor((now - from) / DAY)),
        muted: !!c.membership?.muted,
        archived: !!u.archived,
      };
    });
}

export interface Filters {
  q: string;
  /** "all", a folder name, or "muted" */
  kind: string;
  /** 0 for any, else at least that many idle days */
  idle: number;
  sort: Sort;
}

export function filterRows(rows: readonly Row[], f: Filters): Row[] {
  const q = f.q.trim().replace(/^#/, "").toLowerCase();
  const byName = (a: Row, b: Row) => collator.compare(a.channel.name, b.channel.name);
  const order: Record<Sort, (a: Row, b: Row) => number> = {
    activity: (a, b) => (b.lastUse ?? -1) - (a.lastUse ?? -1) || byName(a, b),
    idle: (a, b) => b.idleDays - a.idleDays || byName(a, b),
    message: (a, b) => (b.lastMessage ?? -1) - (a.lastMessage ?? -1) || byName(a, b),
    name: byName,
  };
  return rows
    .filter((r) => !q || r.channel.name.toLowerCase().includes(q))
    .filter((r) => f.kind === "all" || (f.kind === "muted" ? r.muted : r.folder === f.kind))
    .filter((r) => f.idle === 0 || r.idleDays >= f.idle)
    .sort(order[f.sort]);
}

/**
 * The selected rows that an action changes. A move changes a channel not yet in the target,
 * and also one that is starred or archived there, as moving clears both.
 */
export function affected(rows: readonly Row[], action: Action, moveTo: MoveTarget = null): Row[] {
  const changes: Record<Action, (r: Row) => boolean> = {
    move: (r) => moveTo === NEW_SECTION || r.sectionId !== moveTo || r.starred || r.archived,
    mute: (r) => !r.muted,
    unmute: (r) => r.muted,
    archive: (r) => !r.archived,
    restore: (r) => r.archived,
    leave: () => true,
  };
  return rows.filter(changes[action]);
}

/**
 * Runs `step` over the rows in order, one at a time, until `stopped()` says the run must end
 * (a sign-out). A step answers why it failed, or null. Rows never reached count neither as
 * done nor as failed.
 */
export async function runInOrder<R>(
  rows: readonly R[],
  step: (row: R, index: number) => Promise<string | null>,
  stopped: () => boolean,
): Promise<{ done: number; failures: [R, string][] }> {
  const failures: [R, string][] = [];
  let reached = 0;
  for (const [i, row] of rows.entries()) {
    if (stopped()) break;
    reached = i + 1;
    const why = await step(row, i);
    if (why !== null) failures.push([row, why]);
  }
  return { done: reached - failures.length, failures };
}
