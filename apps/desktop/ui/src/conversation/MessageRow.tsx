import { memo, useState } from "react";
import { api, path, text } from "../contract/api";
import { errorText } from "../contract/errors";
import type { Message } from "../model/types";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { canWrite, setReplyTarget } from "./compose";
import { MessageText, type MentionContext } from "./MessageText";
import { T } from "./texts";

const timeOf = new Intl.DateTimeFormat("ko-KR", { hour: "numeric", minute: "2-digit" });

function Reactions({ message }: { message: Message }) {
  const meId = useStore(workspace, (s) => s.me?.user.id ?? "");
  const members = useStore(workspace, (s) => s.members);
  const [error, setError] = useState<string | null>(null);
  if (!message.reactions?.length) return null;
  const nameOf = (id: string) => (id === meId ? T.me : (members[id]?.user.display_name ?? T.unknown));
  const toggle = (emoji: string, mine: boolean) => {
    const p = path`/channels/${message.channel_id}/messages/${message.id}/reactions/${text(emoji)}`;
    api(mine ? "DELETE" : "PUT", p).then(
      () => setError(null),
      (e: unknown) => setError(errorText(e)),
    );
  };
  return (
    <div className="vq-reactions">
      {message.reactions.map((r) => {
        const mine = r.user_ids.includes(meId);
        return (
          <button
            type="button"
            key={r.emoji}
            className="vq-reaction"
            data-testid="reaction"
            aria-pressed={mine}
            title={`${r.user_ids.map(nameOf).join(", ")}님이 ${r.emoji} 반응`}
            onClick={() => toggle(r.emoji, mine)}
          >
            {r.emoji} {r.count}
          </button>
        );
      })}
      {error && (
        <span className="vq-error" role="alert">
          {error}
        </span>
      )}
    </div>
  );
}

/** One message: header unless compact, the reply quote, the text and its reactions. */
export const MessageRow = memo(function MessageRow({
  message,
  compact,
  mentions,
}: {
  message: Message;
  compact: boolean;
  mentions: MentionContext;
}) {
  const writable = useStore(workspace, (s) => {
    const ch = s.channels[message.channel_id];
    return !!ch && canWrite(ch);
  });
  const at = Date.parse(message.created_at);
  return (
    <article className={`vq-message${compact ? " compact" : ""}`} data-testid="message" data-message-id={message.id}>
      {!compact && (
        <header>
          <span className="vq-avatar" aria-hidden="true">
            {Array.from(message.author.name)[0] ?? "?"}
          </span>
          <b className="vq-author">{message.author.name}</b>
          <time dateTime={message.created_at}>{timeOf.format(at)}</time>
        </header>
      )}
      {message.reply_preview && (
        <p className="vq-quote">
          <b>{message.reply_preview.author_name}</b> {message.reply_preview.excerpt}
        </p>
      )}
      <div className="vq-text">
        <MessageText text={message.content} ctx={mentions} />
        {message.edited_at && <span className="vq-edited"> {T.edited}</span>}
      </div>
      <Reactions message={message} />
      {writable && (
        <div className="vq-hover-bar">
          <button type="button" onClick={() => setReplyTarget(message.channel_id, message)}>
            {T.reply}
          </button>
        </div>
      )}
    </article>
  );
});
