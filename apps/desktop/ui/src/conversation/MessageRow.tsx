import { memo } from "react";
import type { Message } from "../model/types";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { canWrite, setReplyTarget } from "./compose";
import { MessageText, type MentionContext } from "./MessageText";
import { T } from "./texts";

const timeOf = new Intl.DateTimeFormat("ko-KR", { hour: "numeric", minute: "2-digit" });

function Reactions({ message }: { message: Message }) {
  const meId = useStore(workspace, (s) => s.me?.user.id);
  if (!message.reactions?.length) return null;
  return (
    <div className="vq-reactions">
      {message.reactions.map((r) => (
        <span key={r.emoji} className="vq-reaction" data-testid="reaction" data-mine={r.user_ids.includes(meId ?? "")}>
          {r.emoji} {r.count}
        </span>
      ))}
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
