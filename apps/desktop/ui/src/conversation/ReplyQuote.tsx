// The quote of the message a reply answers. Pressing it brings the quoted message into view;
// the quote of someone this user blocked stays shut and keeps that person's words covered.
import type { Message } from "../model/types";
import { useStore } from "../store/store";
import { blockedStore, workspace } from "../store/workspace";
import { MARKS } from "./RowMarks";

export function ReplyQuote({ message }: { message: Message }) {
  const quoted = message.reply_preview;
  const authorId = quoted?.author_id ?? null;
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const blocked = useStore(blockedStore, (s) => !!authorId && !!s.users[authorId]) && authorId !== meId;
  if (!quoted) return null;
  const target = message.reply_to ?? null;
  return (
    <button
      type="button"
      className="vq-quote"
      data-testid="reply-quote"
      disabled={blocked || !target}
      onClick={() => target && workspace.set({ highlight: target })}
    >
      <b>{quoted.author_name}</b> {blocked ? MARKS.blockedMessage : quoted.excerpt}
    </button>
  );
}
