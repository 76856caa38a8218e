// Forwarding a message: what travels with it, where it may go, and how the targets rank
// against a search.
import { has } from "../model/permissions";
import type { Channel, Member, Message, Uuid } from "../model/types";
import type { ById } from "../store/workspace";
import { canWrite, permissionsIn } from "../store/workspace";
import { rankText } from "./autocomplete";
import { isExpired } from "./retention";
import { FWD } from "./texts";

export interface ForwardContent {
  /** The first author's name and the time of the original. */
  origin: { name: string; at: string };
  /** The text that travels: the content and the embeds' titles and descriptions. */
  text: string;
  files: string[];
  /** "optional": the user chooses; "fixed": on, there is no text; "expired": files cannot go. */
  files_mode: "none" | "optional" | "fixed" | "expired";
  /** The message carries directly shared files, which never travel. */
  direct: boolean;
}

export function forwardContent(m: Message, now: number): ForwardContent {
  const origin = m.forwarded_from as { author_name?: unknown; created_at?: unknown } | null | undefined;
  const parts = [m.content, ...(m.embeds ?? []).flatMap((e) => [e.title, e.description])];
  const text = parts.filter((x): x is string => typeof x === "string" && x.trim() !== "").join("\n");
  const files = (m.attachments ?? []).map((a) => a.filename);
  const mode =
    files.length === 0
      ? "none"
      : (m.attachments ?? []).some((a) => isExpired(a, now))
        ? "expired"
        : text === ""
          ? "fixed"
          : "optional";
  return {
    origin: {
      name: typeof origin?.author_name === "string" ? origin.author_name : m.author.name,
      at: typeof origin?.created_at === "string" ? origin.created_at : m.created_at,
    },
    text,
    files,
    files_mode: mode,
    direct: (m.p2p_files ?? []).length > 0,
  };
}

export interface ForwardTarget {
  key: string;
  /** The conversation to send to; absent for a direct message not opened yet. */
  channelId?: Uuid;
  /** The person of a direct message, opened first when there is no conversation yet. */
  userId?: Uuid;
  name: string;
  detail: string;
  /** The user may attach files there. */
  attach: boolean;
  existing: boolean;
}

export interface TargetInput {
  channels: ById<Channel>;
  members: ById<Member>;
  meId: Uuid;
  blocked: ById<true>;
  /** The user may start direct messages. */
  startDms: boolean;
  sourceId: Uuid;
}

const mayAttach = (ch: Channel) => has(permissionsIn(ch), "ATTACH_FILES");

/** The text channels the user may write in (but the source) and the active people by their direct message. */
export function forwardTargets(s: TargetInput): ForwardTarget[] {
  const out: ForwardTarget[] = [];
  const dmWith = new Map<Uuid, Channel>();
  for (const ch of Object.values(s.channels)) {
    if (ch.kind === "dm") {
      const others = (ch.recipients ?? []).filter((u) => u.id !== s.meId);
      dmWith.set(others.length === 0 ? s.meId : others.length === 1 ? others[0]!.id : "", ch);
      continue;
    }
    if (ch.kind !== "text" || ch.id === s.sourceId || !canWrite(ch)) continue;
    out.push({
      key: ch.id,
      channelId: ch.id,
      name: `#${ch.name}`,
      detail: ch.is_private ? FWD.privateChannel : FWD.publicChannel,
      attach: mayAttach(ch),
      existing: true,
    });
  }
  for (const m of Object.values(s.members)) {
    const id = m.user.id;
    if (m.is_disabled || s.blocked[id]) continue;
    const dm = dmWith.get(id);
    if (dm && (dm.id === s.sourceId || !canWrite(dm))) continue;
    if (!dm && !s.startDms) continue;
    out.push({
      key: `user:${id}`,
      channelId: dm?.id,
      userId: dm ? undefined : id,
      name: m.user.display_name,
      detail: id === s.meId ? FWD.toMe : `@${m.user.username}`,
      attach: dm ? mayAttach(dm) : true,
      existing: !!dm,
    });
  }
  return out;
}

const collator = new Intl.Collator("ko");

/**
 * The targets matching a search (a leading "@" or "#" ignored), best first: by how well the
 * name or the detail matches, then existing conversations, then by name.
 */
export function rankTargets(all: readonly ForwardTarget[], query: string): ForwardTarget[] {
  const q = query.trim().replace(/^[@#]/, "");
  const scored = all
    .map((t) => {
      const texts = [t.name.replace(/^#/, ""), t.detail.replace(/^@/, "")];
      const ranks = q === "" ? [0] : texts.map((x) => rankText(x, q)).filter((r): r is number => r !== null);
      return { t, rank: ranks.length > 0 ? Math.min(...ranks) : null };
    })
    .filter((x): x is { t: ForwardTarget; rank: number } => x.rank !== null);
  scored.sort(
    (a, b) => a.rank - b.rank || Number(b.t.existing) - Number(a.t.existing) || collator.compare(a.t.name, b.t.name),
  );
  return scored.map((x) => x.t);
}
