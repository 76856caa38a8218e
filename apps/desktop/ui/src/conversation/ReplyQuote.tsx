// The quote of the message a reply answers. Pressing it brings the quoted message into view;
// the quote of someone this user blocked stays shut and keeps that person's words covered.
import type { Message, Uuid } from "../model/types";
import { useStore } from "../store/store";
import { blockedStore, jumpTo, workspace } from "../store/workspace";
import { MARKS } from "./texts";

/**
 * Shows the quoted message: in the channel's list (loading the part of the history around
 * it), or, for a reply inside a thread that the channel does not show, in that thread's panel.
 */
function jumpToQuoted(channelId: Uuid, targetId: Uuid, threadId: Uuid | null): Promise<boolean> {
  const inList = !!workspace.get().messages[channelId]?.some((m) => m.id === targetId);
  return jumpTo(channelId, targetId, !inList && threadId && threadId !== targetId ? threadId : null);
}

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
      onClick={() => target && void jumpToQuoted(message.channel_id, target, quoted.thread_id)}
    >
      <b>{quoted.author_name}</b> {blocked ? MARKS.blockedMessage : quoted.excerpt}
    </button>
  );
}
