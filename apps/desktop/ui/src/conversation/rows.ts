// How a channel's loaded messages become the rows of the message list: day dividers, the
// new-messages divider, and which messages are drawn compact under the one before.
import type { Message, Uuid } from "../model/types";
import { isPlainText } from "../ui/MessageText";
import { T } from "./texts";

export type Row =
  | { kind: "day"; key: string; label: string }
  | { kind: "new"; key: string }
  | { kind: "message"; key: string; message: Message; compact: boolean };

/** A message shown only to this user, merged into the list from the ephemeral store. */
export type Shown = Message & { ephemeral?: boolean };

const GROUP_MS = 420_000;

const dayLabel = new Intl.DateTimeFormat("ko-KR", { year: "numeric", month: "long", day: "numeric", weekday: "long" });

/** The local day a time falls in: its key, and where it starts and ends. */
function dayOf(t: number): { key: string; start: number; end: number } {
  const d = new Date(t);
  const [y, m, day] = [d.getFullYear(), d.getMonth(), d.getDate()];
  return { key: `${y}-${m + 1}-${day}`, start: new Date(y, m, day).getTime(), end: new Date(y, m, day + 1).getTime() };
}

const sameAuthor = (a: Message, b: Message) =>
  a.author.user_id
    ? a.author.user_id === b.author.user_id
    : !!a.author.webhook_id && a.author.webhook_id === b.author.webhook_id && a.author.name === b.author.name;

const threadReplyInChannel = (m: Message) => !!m.thread_id && m.also_in_channel === true;

/** Channel messages and this user's ephemeral ones, by creation time, then id. */
export function assemble(messages: readonly Message[], ephemeral: readonly Message[]): Shown[] {
  if (ephemeral.length === 0) return messages as Shown[];
  const extra: Shown[] = ephemeral.map((m) => ({ ...m, ephemeral: true }));
  return [...messages, ...extra].sort((a, b) => {
    const ta = Date.parse(a.created_at),
      tb = Date.parse(b.created_at);
    return ta !== tb ? ta - tb : a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
  });
}

/**
 * The rows for a list. `readMarker` is where the user had read up to when the channel was
 * opened (null: nothing read yet); the new-messages divider goes before the first later
 * message that is not deleted, not ephemeral and not the user's own.
 */
export function buildRows(list: readonly Shown[], meId: Uuid | null, readMarker: Uuid | null): Row[] {
  const rows: Row[] = [];
  let dividerPlaced = false;
  let prev: Shown | null = null;
  let prevT = 0;
  // the day of the message before: a list is mostly runs of one day, so most messages are
  // placed by comparing two numbers
  let day: { key: string; start: number; end: number } | null = null;
  for (const m of list) {
    const t = Date.parse(m.created_at);
    let newDay = false;
    if (!day || !(t >= day.start && t < day.end)) {
      const next = dayOf(t);
      newDay = next.key !== day?.key;
      if (newDay) rows.push({ kind: "day", key: `day:${next.key}`, label: dayLabel.format(t) });
      day = next;
    }
    let behindDivider = false;
    if (
      !dividerPlaced &&
      (readMarker === null || m.id > readMarker) &&
      !m.deleted &&
      !m.ephemeral &&
      m.author.user_id !== meId
    ) {
      rows.push({ kind: "new", key: "new" });
      dividerPlaced = behindDivider = true;
    }
    const compact =
      prev !== null &&
      !newDay &&
      !behindDivider &&
      sameAuthor(prev, m) &&
      t - prevT < GROUP_MS &&
      !m.deleted &&
      !m.ephemeral &&
      !m.command &&
      !m.reply_to &&
      !threadReplyInChannel(m) &&
      !threadReplyInChannel(prev);
    rows.push({ kind: "message", key: m.id, message: m, compact });
    prev = m;
    prevT = t;
  }
  return rows;
}

// A message of this many characters at most fits on one line in any list.
const ONE_LINE = 60;
/** Heights as rows are drawn with the interface's own font, until rows of the shape are drawn. */
const ROUGH: Record<string, number> = { compact: 22, full: 46, other: 30 };

type Shaped = { kind: string; compact?: boolean; message?: Shown };

/** A message drawn as one short line of text with nothing around it. */
const oneLine = (m: Shown) =>
  m.content.length <= ONE_LINE &&
  isPlainText(m.content) &&
  !m.attachments?.length &&
  !m.p2p_files?.length &&
  !m.embeds?.length &&
  !m.buttons?.length &&
  !m.reactions?.length &&
  !m.thread?.reply_count &&
  !m.reply_preview &&
  !m.forwarded_from &&
  !m.command &&
  !m.chat_tool &&
  !m.edited_at &&
  !m.deleted &&
  !m.ephemeral &&
  !m.also_in_channel;

/**
 * How tall rows were drawn, by their shape: a divider by its kind, a message by whether it is
 * compact. A row not drawn yet is laid out at the height its shape was last drawn at, so that
 * scrolling to it rarely moves the rows beside it (each such move lays the list out and draws it
 * again within the frame). Only messages of one short line of text are noted: the others are
 * laid out at that height and take theirs once drawn.
 */
export class RowHeights {
  private readonly heights: Map<string, number>;

  constructor(heights?: ReadonlyMap<string, number>) {
    this.heights = new Map(heights);
  }

  copy(): RowHeights {
    return new RowHeights(this.heights);
  }

  estimate(r: Shaped | undefined): number {
    const key = shape(r);
    return this.heights.get(key) ?? ROUGH[key] ?? ROUGH.other!;
  }

  note(r: Shaped | undefined, height: number): void {
    if (!r || height <= 0 || (r.message && !oneLine(r.message))) return;
    this.heights.set(shape(r), height);
  }
}

/** The shape rows share a height by: a message by whether it is compact, anything else by its kind. */
function shape(r: Shaped | undefined): string {
  if (r?.kind === "message") return r.compact ? "compact" : "full";
  return r?.kind ?? "other";
}

/** The typing line: up to three names, else "several people". */
export function typingLine(names: readonly string[]): string {
  if (names.length === 0) return "";
  const who = names.length > 3 ? T.typingMany : names.join(", ") + T.typingNames;
  return who + T.typingSuffix;
}
