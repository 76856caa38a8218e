// How a channel's loaded messages become the rows of the message list: day dividers, the
// new-messages divider, and which messages are drawn compact under the one before.
import type { Message, Uuid } from "../model/types";
import { T } from "./texts";

export type Row =
  | { kind: "day"; key: string; label: string }
  | { kind: "new"; key: string }
  | { kind: "message"; key: string; message: Message; compact: boolean };

/** A message shown only to this user, merged into the list from the ephemeral store. */
export type Shown = Message & { ephemeral?: boolean };

const GROUP_MS = 420_000;

const dayLabel = new Intl.DateTimeFormat("ko-KR", { year: "numeric", month: "long", day: "numeric", weekday: "long" });

function dayKey(t: number): string {
  const d = new Date(t);
  return `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;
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
  let prevDay = "";
  for (const m of list) {
    const t = Date.parse(m.created_at);
    const day = dayKey(t);
    const newDay = day !== prevDay;
    if (newDay) rows.push({ kind: "day", key: `day:${day}`, label: dayLabel.format(t) });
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
      t - Date.parse(prev.created_at) < GROUP_MS &&
      !m.deleted &&
      !m.ephemeral &&
      !m.command &&
      !m.reply_to &&
      !threadReplyInChannel(m) &&
      !threadReplyInChannel(prev);
    rows.push({ kind: "message", key: m.id, message: m, compact });
    prev = m;
    prevDay = day;
  }
  return rows;
}

/** The typing line: up to three names, else "several people". */
export function typingLine(names: readonly string[]): string {
  if (names.length === 0) return "";
  const who = names.length > 3 ? T.typingMany : names.join(", ") + T.typingNames;
  return who + T.typingSuffix;
}
