// The quote of the message a reply answers. Pressing it brings the quoted message into view;
// the quote of someone this user blocked stays shut and keeps that person's words covered.
import type { Message, Uuid } from "../model/types";
import { useStore } from "../store/store";
import { blockedStore, loadHistory, openThread, select, workspace } from "../store/workspace";
import { MARKS } from "./RowMarks";

/** How many older pages a jump loads at most while looking for the quoted message. */
const JUMP_PAGES = 20;

const loaded = (channelId: Uuid, id: Uuid) => !!workspace.get().messages[channelId]?.some((m) => m.id === id);

/**
 * Shows the quoted message: in the channel's list, loading older pages until it is there, or,
 * for a reply inside a thread that the channel does not show, in that thread's panel.
 */
export async function jumpToQuoted(channelId: Uuid, targetId: Uuid, threadId: Uuid | null): Promise<void> {
  if (workspace.get().activeId !== channelId) select(channelId);
  if (!loaded(channelId, targetId) && threadId && threadId !== targetId) {
    const p = workspace.get().panel;
    if (!(p?.kind === "thread" && p.rootId === threadId)) await openThread(channelId, threadId);
    return;
  }
  for (let n = 0; n < JUMP_PAGES && !loaded(channelId, targetId); n++) {
    if (workspace.get().history[channelId] !== "partial") break;
    await loadHistory(channelId, true);
  }
  if (loaded(channelId, targetId)) workspace.set({ highlight: targetId });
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
