// The head of a message row: the author as the channel shows them (role colour, rank badge,
// status emoji, what kind of sender it is), the time, and where a forwarded message came from.
import type { Message } from "../model/types";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { roleColour } from "./members";
import { RANK_BADGE, rankOf } from "../store/ranks";
import { FWD, T } from "./texts";

const timeOf = new Intl.DateTimeFormat("ko-KR", { hour: "numeric", minute: "2-digit" });
const dayTimeOf = new Intl.DateTimeFormat("ko-KR", { dateStyle: "medium", timeStyle: "short" });

/** What kind of sender wrote a message, when it is not a person: a webhook, an app, or the assistant. */
export function senderTag(a: Message["author"]): string | null {
  if (a.webhook_id) return T.webhookTag;
  if (a.is_bot) return T.app;
  return !a.user_id && a.name === T.aiName ? T.aiTag : null;
}

export function AuthorLine({ message }: { message: Message }) {
  const a = message.author;
  const member = useStore(workspace, (s) => (a.user_id ? s.members[a.user_id] : undefined));
  const colour = useStore(workspace, (s) => (member ? roleColour(member, s.roles) : null));
  const badge = useStore(workspace, (s) => {
    const ch = s.channels[message.channel_id];
    const rank = ch
      ? rankOf(
          { meId: s.me?.user.id ?? null, members: s.members, roles: s.roles, channelMod: s.channelMod },
          ch,
          a.user_id,
        )
      : 0;
    return RANK_BADGE[rank];
  });
  const tag = senderTag(a);
  const status = member?.profile.status?.emoji;
  return (
    <header>
      <span className="vq-avatar" aria-hidden="true">
        {Array.from(a.name)[0] ?? "?"}
      </span>
      <b className="vq-author" style={colour ? { color: colour } : undefined}>
        {a.name}
      </b>
      {badge && <span className="vq-tag">{badge}</span>}
      {status && <span className="vq-status-emoji">{status}</span>}
      {tag && <span className="vq-tag">{tag}</span>}
      <time dateTime={message.created_at}>{timeOf.format(Date.parse(message.created_at))}</time>
    </header>
  );
}

/** Whose message a forwarded one carries, and when that was written. */
export function ForwardOrigin({ message }: { message: Message }) {
  const origin = message.forwarded_from as { author_name?: unknown; created_at?: unknown } | null | undefined;
  if (!origin || typeof origin.author_name !== "string") return null;
  return (
    <p className="vq-forwarded" data-testid="forward-origin">
      {FWD.origin(origin.author_name)}
      {typeof origin.created_at === "string" && (
        <>
          {" · "}
          <time dateTime={origin.created_at}>{dayTimeOf.format(Date.parse(origin.created_at))}</time>
        </>
      )}
    </p>
  );
}
