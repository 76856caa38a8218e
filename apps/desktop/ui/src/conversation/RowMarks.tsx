// Small marks on a message row: the banners above it (saved, posted in a thread), the "only
// you" label of ephemeral messages, the line naming who ran a slash command, the thread summary under a root, and the cover over a message
// by someone this user blocked.
import { useState } from "react";
import { errorText } from "../contract/errors";
import type { Message, Uuid } from "../model/types";
import { useStore } from "../store/store";
import { blockedStore, env, openThread, workspace } from "../store/workspace";
import { relativeTime } from "../ui/relativeTime";
import { ErrorLine } from "../ui/ErrorLine";
import { savedItemOf, setBlocked } from "./messageActions";
import { T } from "./texts";
import { Icon } from "../ui/icons";
import { MARKS } from "./texts";

const reminderFormat = new Intl.DateTimeFormat("ko-KR", {
  month: "long",
  day: "numeric",
  hour: "numeric",
  minute: "2-digit",
});

/** When a saved item reminds the user, as the banner shows it; null without a valid time. */
export function reminderText(remindAt: unknown): string | null {
  if (typeof remindAt !== "string") return null;
  const at = Date.parse(remindAt);
  return Number.isNaN(at) ? null : reminderFormat.format(at);
}

/**
 * The lines above a row: that the user saved it (with the reminder's time), and for a thread
 * reply that also went to the channel, where it was written.
 */
export function RowBanners({ message, inThread }: { message: Message; inThread: boolean }) {
  const remindAt = useStore(workspace, (s) => {
    const item = savedItemOf(s.saved, message.id);
    return item ? (item.remind_at ?? null) : undefined;
  });
  const reminder = reminderText(remindAt);
  const root = !inThread && message.also_in_channel === true ? message.thread_id : null;
  return (
    <>
      {remindAt !== undefined && (
        <p className="vq-row-banner" data-banner="saved">
          <Icon name="saved" />
          {MARKS.saved}
          {reminder && `${MARKS.reminderBefore}${reminder}${MARKS.reminderAfter}`}
        </p>
      )}
      {root && (
        <p className="vq-row-banner" data-banner="thread-reply">
          <Icon name="thread" />
          {MARKS.threadReply}
          <button type="button" className="link" onClick={() => void openThread(message.channel_id, root)}>
            {MARKS.openThread}
          </button>
        </p>
      )}
    </>
  );
}

/** Drops an ephemeral message from this user's view. */
export function dismissEphemeral(m: Pick<Message, "id" | "channel_id">): void {
  workspace.set((s) => {
    const list = s.ephemeral[m.channel_id];
    if (!list) return {};
    return { ephemeral: { ...s.ephemeral, [m.channel_id]: list.filter((x) => x.id !== m.id) } };
  });
}

export function EphemeralLabel({ message }: { message: Message & { ephemeral?: boolean } }) {
  if (!message.ephemeral) return null;
  return (
    <p className="vq-ephemeral">
      {MARKS.onlyYou}
      <button type="button" aria-label={MARKS.close} onClick={() => dismissEphemeral(message)}>
        ×
      </button>
    </p>
  );
}

/** The message's slash command, when it answers one: who ran it and the command text. */
export function commandOf(m: Message): { userId: Uuid | null; text: string } | null {
  const c = m.command as { user_id?: unknown; text?: unknown } | null | undefined;
  if (!c || typeof c !== "object" || typeof c.text !== "string" || c.text === "") return null;
  return { userId: typeof c.user_id === "string" ? c.user_id : null, text: c.text };
}

export function CommandLine({ message }: { message: Message }) {
  const command = commandOf(message);
  const name = useStore(workspace, (s) =>
    command?.userId ? (s.members[command.userId]?.user.display_name ?? null) : null,
  );
  if (!command) return null;
  return (
    <p className="vq-command-line">
      {name ?? MARKS.someone}
      {MARKS.commandBefore}
      <code>{command.text}</code>
      {MARKS.commandAfter}
    </p>
  );
}

const MAX_FACES = 4;

/** Under a root in the channel: the reply count, when the last one came, and who took part. */
export function ThreadSummary({ message }: { message: Message }) {
  const unread = useStore(workspace, (s) => !!s.unreadThreads[message.id]);
  const members = useStore(workspace, (s) => s.members);
  const n = message.thread?.reply_count ?? 0;
  if (n === 0) return null;
  const last = message.thread?.last_reply_at ? relativeTime(message.thread.last_reply_at, env.now()) : "";
  const faces = (message.thread?.participant_ids ?? []).slice(0, MAX_FACES);
  return (
    <button
      type="button"
      className={`vq-thread-summary${unread ? " unread" : ""}`}
      onClick={() => void openThread(message.channel_id, message.id)}
    >
      {faces.map((id) => (
        <span key={id} className="vq-avatar small" aria-hidden="true" data-user-id={id}>
          {Array.from(members[id]?.user.display_name ?? "?")[0]}
        </span>
      ))}
      {T.threadSummary(n)}
      {last && ` · ${MARKS.lastReply}${last}`} · {T.openIt}
    </button>
  );
}

/** Whether the row stands covered: its author is blocked, is not this user, and it was not revealed. */
export function useBlockedCover(message: Message, meId: Uuid | null): [boolean, () => void] {
  const authorId = message.author.user_id ?? null;
  const blocked = useStore(blockedStore, (s) => !!authorId && !!s.users[authorId]);
  const [revealed, setRevealed] = useState(false);
  return [blocked && authorId !== meId && !revealed, () => setRevealed(true)];
}

export function BlockedMessage({ message, onShow }: { message: Message; onShow: () => void }) {
  const [error, setError] = useState<string | null>(null);
  const authorId = message.author.user_id;
  return (
    <article className="vq-message vq-blocked" data-testid="message" data-message-id={message.id}>
      <p className="vq-hint">
        {MARKS.blockedMessage}
        <button type="button" onClick={onShow}>
          {MARKS.show}
        </button>
        {authorId && (
          <button
            type="button"
            onClick={() =>
              void setBlocked(authorId, false).then(
                () => setError(null),
                (e: unknown) => setError(errorText(e)),
              )
            }
          >
            {MARKS.unblock}
          </button>
        )}
      </p>
      <ErrorLine text={error} />
    </article>
  );
}
