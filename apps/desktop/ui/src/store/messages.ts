import type { Message, ReplyPreview } from "../model/types";
import { EXCERPT } from "./texts";

// List operations on loaded messages. Message ids are version-7 UUIDs, so comparing the
// texts orders them by creation time.

export function belongsInChannel(m: Message): boolean {
  return !m.thread_id || m.also_in_channel === true;
}

/** Replaces a message with the same id, else appends or inserts it in id order. */
export function mergeMessage(list: readonly Message[], m: Message): Message[] {
  const at = list.findIndex((x) => x.id === m.id);
  if (at >= 0) return list.map((x, i) => (i === at ? m : x));
  const last = list[list.length - 1];
  if (!last || m.id > last.id) return [...list, m];
  return [...list, m].sort(byIdOrder);
}

const byIdOrder = (a: Message, b: Message) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

/**
 * Merges a page into a list in id order in one pass: a message of the page replaces the
 * listed one with its id, and a later copy within the page wins over an earlier one.
 */
export function mergeMessages(list: readonly Message[], page: readonly Message[]): Message[] {
  if (page.length === 0) return [...list];
  // a stable sort keeps the page's own order among copies of one id, so the last one is kept
  const sorted = [...page].sort(byIdOrder);
  const incoming: Message[] = [];
  for (const m of sorted) {
    if (incoming.length > 0 && incoming[incoming.length - 1]!.id === m.id) incoming[incoming.length - 1] = m;
    else incoming.push(m);
  }
  const out: Message[] = [];
  let i = 0,
    j = 0;
  while (i < list.length && j < incoming.length) {
    const a = list[i]!,
      b = incoming[j]!;
    if (a.id < b.id) {
      out.push(a);
      i++;
    } else {
      out.push(b);
      j++;
      if (a.id === b.id) i++;
    }
  }
  while (i < list.length) out.push(list[i++]!);
  while (j < incoming.length) out.push(incoming[j++]!);
  return out;
}

function chars(text: string, n: number): string {
  return Array.from(text).slice(0, n).join("");
}

export function replyPreviewOf(target: Message): ReplyPreview {
  const first = target.attachments?.[0];
  let excerpt: string;
  if (target.content) excerpt = chars(target.content, 160);
  else if (first && (first.content_type ?? "").startsWith("image/")) excerpt = EXCERPT.photo;
  else if (first) excerpt = first.filename;
  else if (target.p2p_files?.[0]) excerpt = target.p2p_files[0].filename;
  else if (target.embeds?.[0] && (target.embeds[0].title || target.embeds[0].description)) {
    excerpt = (target.embeds[0].title || target.embeds[0].description)!;
  } else excerpt = EXCERPT.message;
  return {
    author_id: target.author.user_id ?? null,
    author_name: target.author.name,
    excerpt,
    thread_id: target.also_in_channel ? null : (target.thread_id ?? null),
  };
}

function pollVersion(m: Message | undefined): number | null {
  const tool = m?.chat_tool;
  return tool && tool.kind === "poll" && typeof tool.version === "number" ? tool.version : null;
}

/**
 * Applies a changed (or deleted) message to a list: replaces it, drops it when deleted
 * (a deleted root that still has replies stays), and refreshes the reply previews of the
 * messages that answer it. Returns the same list when nothing refers to the message.
 */
export function updateInList(list: readonly Message[], m: Message): readonly Message[] {
  const at = list.findIndex((x) => x.id === m.id);
  const replies = list.some((x) => x.reply_to === m.id);
  if (at < 0 && !replies) return list;
  const keepRoot = !!m.deleted && (m.thread?.reply_count ?? 0) > 0;
  const preview = m.deleted ? null : replyPreviewOf(m);
  const out: Message[] = [];
  for (const x of list) {
    if (x.id === m.id) {
      if (m.deleted && !keepRoot) continue;
      const shown = pollVersion(x),
        incoming = pollVersion(m);
      out.push(shown !== null && incoming !== null && incoming < shown ? { ...m, chat_tool: x.chat_tool } : m);
    } else if (x.reply_to === m.id) {
      out.push({ ...x, reply_preview: preview });
    } else {
      out.push(x);
    }
  }
  return out;
}

export function removeFromList(list: readonly Message[], id: string): readonly Message[] {
  return list.some((x) => x.id === id) ? list.filter((x) => x.id !== id) : list;
}

/** The creation time in milliseconds carried by a version-7 id, else 0. */
export function v7Time(id: string): number {
  const hex = id.replace(/-/g, "");
  if (hex.length !== 32 || hex[12] !== "7") return 0;
  return parseInt(hex.slice(0, 12), 16);
}
