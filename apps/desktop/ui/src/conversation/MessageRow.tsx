import { memo, useState, type KeyboardEvent, type MouseEvent } from "react";
import { errorText } from "../contract/errors";
import type { Message } from "../model/types";
import { useStore } from "../store/store";
import { blockedStore, canWrite, openThread, workspace } from "../store/workspace";
import { Dialog } from "../ui/Dialog";
import { Menu, MenuButton, type MenuItem } from "../ui/Menu";
import { ErrorLine } from "../ui/ErrorLine";
import { setReplyTarget } from "./compose";
import { Attachments } from "./Attachments";
import { MessageEmbeds } from "./MessageEmbeds";
import { SharedFileCard } from "./SharedFileCard";
import { MessageButtons } from "./MessageButtons";
import { MessageTranslation } from "./MessageTranslation";
import { ReadReceipt } from "./ReadReceipts";
import { PollCard } from "./PollCard";
import { LadderCard } from "./LadderCard";
import { readLadder, readPoll } from "./poll";
import { assistantStatus } from "../store/assistant";
import { translateMessage } from "./translations";
import { MessageText, type MentionContext } from "../ui/MessageText";
import {
  addTaskFor,
  deleteForEveryone,
  hideForMe,
  markUnreadAt,
  saveEdit,
  saveMessage,
  savedItemOf,
  setBlocked,
  toggleReaction,
  unsaveMessage,
} from "./messageActions";
import { RemindDialog, ReportDialog } from "./MessageDialogs";
import { ForwardDialog } from "./ForwardDialog";
import { selection, startSelection, toggleSelected } from "./selection";
import { showToast } from "../store/toast";
import { openView } from "../store/nav";
import { deletionOf, deletionQuestion, menuItems, type Deletion, type MenuAction } from "./rights";
import { LINES, T } from "./texts";
import { BlockedMessage, CommandLine, EphemeralLabel, RowBanners, ThreadSummary, useBlockedCover } from "./RowMarks";
import { ReactionBar } from "./ReactionBar";
import { ReplyQuote } from "./ReplyQuote";
import { AuthorLine, ForwardOrigin } from "./AuthorLine";
import { Slot } from "../store/slots";

function useFailure(): [string | null, (p: Promise<unknown>) => void] {
  const [error, setError] = useState<string | null>(null);
  const run = (p: Promise<unknown>) =>
    p.then(
      () => setError(null),
      (e: unknown) => setError(errorText(e)),
    );
  return [error, run];
}

function Reactions({ message }: { message: Message }) {
  const meId = useStore(workspace, (s) => s.me?.user.id ?? "");
  const members = useStore(workspace, (s) => s.members);
  const [error, run] = useFailure();
  if (!message.reactions?.length) return null;
  const nameOf = (id: string) => (id === meId ? T.me : (members[id]?.user.display_name ?? T.unknown));
  return (
    <div className="vq-reactions">
      {message.reactions.map((r) => (
        <button
          type="button"
          key={r.emoji}
          className="vq-reaction"
          data-testid="reaction"
          aria-pressed={r.user_ids.includes(meId)}
          title={LINES.reacted(r.user_ids.map(nameOf).join(", "), r.emoji)}
          onClick={() => run(toggleReaction(message, r.emoji, meId))}
        >
          {r.emoji} {r.count}
        </button>
      ))}
      {error && (
        <span className="vq-error" role="alert">
          {error}
        </span>
      )}
    </div>
  );
}

function Editor({ message, onDone }: { message: Message; onDone: () => void }) {
  const [draft, setDraft] = useState(message.content);
  const [error, run] = useFailure();
  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      run(saveEdit(message, draft).then(onDone));
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      onDone();
    }
  };
  return (
    <div className="vq-editor">
      <textarea
        value={draft}
        aria-label={T.editMessage}
        autoFocus
        onChange={(e) => setDraft(e.target.value)}
        onKeyDown={onKeyDown}
      />
      <p className="vq-hint">{T.editHint}</p>
      <ErrorLine text={error} />
    </div>
  );
}

function DeleteDialog({ message, rights, onClose }: { message: Message; rights: Deletion; onClose: () => void }) {
  const [error, run] = useFailure();
  const act = (p: () => Promise<void>) => run(p().then(onClose));
  return (
    <Dialog title={T.deleteMessage} onClose={onClose}>
      <h2>{T.deleteMessage}</h2>
      <p>{deletionQuestion(rights, message.thread?.reply_count ?? 0)}</p>
      <ErrorLine text={error} />
      <div className="vq-dialog-actions">
        <button type="button" className="secondary" onClick={onClose}>
          {T.cancel}
        </button>
        {rights.hide && (
          <button type="button" className="secondary" onClick={() => act(() => hideForMe(message))}>
            {T.hideForMe}
          </button>
        )}
        {rights.everyone && (
          <button type="button" className="danger" onClick={() => act(() => deleteForEveryone(message))}>
            {rights.hide ? T.deleteForAll : T.deleteOnly}
          </button>
        )}
      </div>
    </Dialog>
  );
}

const NOT_FOR_MENU = "a, button, input, textarea, select";

/** A poll or ladder card when the message carries one, else its text. */
function MessageContent({ message, mentions }: { message: Message; mentions: MentionContext }) {
  const poll = readPoll(message.chat_tool);
  if (poll) return <PollCard message={message} poll={poll} />;
  const ladder = readLadder(message.chat_tool);
  if (ladder) return <LadderCard message={message} ladder={ladder} />;
  return <MessageText text={message.content} ctx={mentions} />;
}

/**
 * One message: header unless compact, the reply quote, the text, reactions and the thread
 * summary; the hover bar and the menu (right click or "더 보기") act on it.
 */
export const MessageRow = memo(function MessageRow({
  message,
  compact,
  mentions,
  inThread = false,
  arriving = false,
}: {
  message: Message;
  compact: boolean;
  mentions: MentionContext;
  inThread?: boolean;
  /** The message has just arrived at the end of the list and slides in. */
  arriving?: boolean;
}) {
  const channel = useStore(workspace, (s) => s.channels[message.channel_id]);
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const flashing = useStore(workspace, (s) => s.highlight === message.id);
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const [editing, setEditing] = useState(false);
  const [deleting, setDeleting] = useState<Deletion | null>(null);
  const [dialog, setDialog] = useState<"forward" | "remind" | "report" | null>(null);
  const saved = useStore(workspace, (s) => !!savedItemOf(s.saved, message.id));
  const authorId = message.author.user_id ?? null;
  const blocked = useStore(blockedStore, (s) => !!authorId && !!s.users[authorId]);
  const picking = useStore(selection, (s) => s.channelId === message.channel_id) && !inThread;
  const picked = useStore(selection, (s) => s.ids.has(message.id));
  const [error, run] = useFailure();
  const writable = !!channel && canWrite(channel);
  const own = !!meId && authorId === meId;
  const translatable = useStore(assistantStatus, (s) => s.enabled) && !message.deleted && message.content.trim() !== "";
  const [covered, reveal] = useBlockedCover(message, meId);
  // the hover bar and the menu's items are made once the pointer or the focus comes to the
  // row, and kept: scrolling past a row never builds them
  const [active, setActive] = useState(false);
  const activate = () => active || setActive(true);

  const rankInput = () => {
    const s = workspace.get();
    return { meId: s.me?.user.id ?? null, members: s.members, roles: s.roles, channelMod: s.channelMod };
  };
  const actions: Record<MenuAction, () => void> = {
    reply: () => setReplyTarget(inThread && message.thread_id ? message.thread_id : message.channel_id, message),
    thread: () => void openThread(message.channel_id, message.id),
    forward: () => setDialog("forward"),
    remind: () => setDialog("remind"),
    save: () => run(saved ? unsaveMessage(message) : saveMessage(message)),
    task: () =>
      run(
        addTaskFor(message).then(() =>
          showToast({ text: T.taskAdded, action: { label: T.view, run: () => openView("tasks") } }),
        ),
      ),
    unread: () => run(markUnreadAt(message)),
    report: () => setDialog("report"),
    block: () => authorId && run(setBlocked(authorId, !blocked)),
    select: () => startSelection(message.channel_id, message.id),
    copy: () => run(navigator.clipboard.writeText(message.content)),
    edit: () => setEditing(true),
    delete: () => channel && setDeleting(deletionOf(rankInput(), channel, message)),
  };
  const items: MenuItem[] =
    channel && (active || menuAt)
      ? menuItems({ ...rankInput(), channel, message, inThread, saved, blocked }).flatMap(({ action, label }) => {
          const item = { key: action, label, run: actions[action] };
          // the assistant's items follow the copy item
          return action === "copy" && translatable
            ? [item, { key: "translate", label: LINES.translate, run: () => void translateMessage(message, null) }]
            : [item];
        })
      : [];
  const onContextMenu = (e: MouseEvent) => {
    const picked = window.getSelection()?.toString() ?? "";
    if (picked !== "" || (e.target as Element).closest(NOT_FOR_MENU)) return;
    e.preventDefault();
    setMenuAt({ x: e.clientX, y: e.clientY });
  };

  // an open dialog (blocking from the report dialog) stays until it is closed
  if (covered && dialog === null) return <BlockedMessage message={message} onShow={reveal} />;
  return (
    <article
      className={`vq-message${compact ? " compact" : ""}${flashing ? " flash" : ""}${arriving ? " arriving" : ""}`}
      data-testid="message"
      data-message-id={message.id}
      onContextMenu={onContextMenu}
      onPointerEnter={activate}
      onFocus={activate}
    >
      {picking && (
        <input
          type="checkbox"
          className="vq-pick"
          aria-label={T.pick}
          checked={picked}
          onChange={() => toggleSelected(message.id)}
        />
      )}
      {(saved || (!inThread && message.also_in_channel === true)) && (
        <RowBanners message={message} inThread={inThread} />
      )}
      {!compact && <AuthorLine message={message} />}
      {!!message.forwarded_from && <ForwardOrigin message={message} />}
      <EphemeralLabel message={message} />
      {!!message.command && <CommandLine message={message} />}
      {!!message.reply_preview && <ReplyQuote message={message} />}
      {editing ? (
        <Editor message={message} onDone={() => setEditing(false)} />
      ) : (
        <div className="vq-text">
          <MessageContent message={message} mentions={mentions} />
          {message.edited_at && <span className="vq-edited"> {T.edited}</span>}
          {own && <ReadReceipt message={message} />}
        </div>
      )}
      <MessageTranslation message={message} />
      {message.attachments && <Attachments files={message.attachments} own={own} />}
      {message.p2p_files?.map((f) => (
        <SharedFileCard key={f.offer_id} file={f} message={message} />
      ))}
      {!!message.embeds?.length && <MessageEmbeds message={message} mentions={mentions} />}
      {!!message.buttons?.length && <MessageButtons message={message} />}
      <Slot name="messageSuggestions" props={{ messageId: message.id }} />
      {!!message.reactions?.length && <Reactions message={message} />}
      {inThread && message.also_in_channel && <p className="vq-hint">{T.alsoInChannel}</p>}
      {!inThread && !!message.thread?.reply_count && <ThreadSummary message={message} />}
      <ErrorLine text={error} />
      {active && channel?.membership && (
        <div className="vq-hover-bar">
          {meId && <ReactionBar message={message} meId={meId} run={run} />}
          {writable && (
            <button type="button" onClick={actions.reply}>
              {T.reply}
            </button>
          )}
          <MenuButton items={items} label={T.more} />
        </div>
      )}
      {menuAt && <Menu items={items} at={menuAt} label={T.more} onClose={() => setMenuAt(null)} />}
      {dialog === "forward" && <ForwardDialog message={message} onClose={() => setDialog(null)} />}
      {dialog === "remind" && <RemindDialog message={message} onClose={() => setDialog(null)} />}
      {dialog === "report" && <ReportDialog message={message} onClose={() => setDialog(null)} />}
      {deleting && <DeleteDialog message={message} rights={deleting} onClose={() => setDeleting(null)} />}
    </article>
  );
});
