import { useRef, useState, type KeyboardEvent } from "react";
import type { Channel, Uuid } from "../model/types";
import { replyPreviewOf } from "../store/messages";
import { useStore } from "../store/store";
import { canWrite, canWriteInThread, permissionsIn, workspace } from "../store/workspace";
import { afterPost, placeholderFor, roomKey, setReplyTarget, unsentRest } from "./compose";
import { MentionList } from "./MentionList";
import { SendDialog } from "./SendDialog";
import { PickedThumb } from "./PickedThumb";
import { DROP } from "./texts";
import { T } from "./texts";
import { FORMATS, formatOfKey } from "./formatting";
import { ErrorLine } from "../ui/ErrorLine";
import { PickTimeDialog } from "./MessageDialogs";
import { scheduleMessage, scheduleRefusal } from "../data/schedule";
import { SCHEDULE } from "./texts";
import { ChatToolButton } from "./ChatToolDialog";
import { Icon } from "../ui/icons";
import { Slot } from "../store/slots";
import { useDraft } from "./composerDraft";
import { useComposerFiles } from "./composerFiles";
import { useCompletion } from "./composerCompletion";
import { useSend } from "./composerSend";

const plannedAt = new Intl.DateTimeFormat("ko-KR", { dateStyle: "medium", timeStyle: "short" });

/**
 * The message box under a channel or in a thread: Enter sends, Shift+Enter breaks the line,
 * Escape drops the reply target.
 */
export function Composer({ channel, title, threadId }: { channel: Channel; title: string; threadId?: Uuid }) {
  const [error, setError] = useState<string | null>(null);
  const [alsoInChannel, setAlsoInChannel] = useState(false);
  const [scheduling, setScheduling] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const room = { channelId: channel.id, threadId: threadId ?? null, alsoInChannel };
  const key = roomKey(room);
  const target = useStore(workspace, (s) => s.replyTargets[key]);
  const box = useRef<HTMLTextAreaElement>(null);
  const writable = threadId ? canWriteInThread(channel) : canWrite(channel);
  const placeholder = placeholderFor(channel, title, !!threadId);
  const perms = permissionsIn(channel);

  const editing = useDraft(channel.id, box, setError);
  const { draft, setDraft, caretMoved, format } = editing;
  const files = useComposerFiles(channel, { inThread: !!threadId, writable, perms, setError });
  const { inline, dialog, rights } = files;
  const completion = useCompletion(channel, perms, !!target, box, editing);
  const { popup } = completion;
  const sendTarget = () => ({
    channelId: channel.id,
    threadId: threadId ?? null,
    alsoInChannel: !!threadId && alsoInChannel,
    replyTo: target?.id ?? null,
  });
  const send = useSend({
    room,
    target: sendTarget,
    replyTarget: target,
    canUpload: rights.canUpload,
    draft,
    setDraft,
    inline,
    setInline: files.setInline,
    setError,
  });

  const closeDialog = (sent: boolean) => {
    files.dialogActions.close(sent);
    if (sent) {
      setDraft("");
      afterPost(room);
    }
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    const shortcut = formatOfKey(e);
    if (shortcut) {
      e.preventDefault();
      format(shortcut);
      return;
    }
    if (completion.onListKey(e)) return;
    if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      void send();
    } else if (e.key === "Escape" && target) {
      e.preventDefault();
      e.stopPropagation();
      setReplyTarget(key, null);
    }
  };

  const label = channel.kind === "dm" ? `@${title}` : `#${channel.name}`;
  return (
    <div className="vq-composer">
      <Slot name="channelSuggestions" props={{ channelId: threadId ? null : channel.id }} />
      {files.takesDrops && files.dragging && (
        <div className="vq-drop-overlay" role="status" data-testid="drop-overlay">
          <strong>{DROP.title(label)}</strong>
          <span>{DROP.hint}</span>
        </div>
      )}
      {target && (
        <div className="vq-reply-target">
          <span>
            <b>{target.author.name}</b> {replyPreviewOf(target).excerpt}
          </span>
          <button type="button" aria-label={T.cancelReply} onClick={() => setReplyTarget(key, null)}>
            ×
          </button>
        </div>
      )}
      {popup && (
        <div className="vq-complete">
          {completion.listing && (
            <MentionList
              name={popup.name}
              items={popup.items}
              at={completion.pick}
              onPick={(item) => popup.choose(popup.items.indexOf(item))}
              onHover={completion.setPick}
            />
          )}
          {popup.hint && (
            <p className="vq-command-hint" role="status">
              {popup.hint}
            </p>
          )}
        </div>
      )}
      {inline.length > 0 && (
        <ul className="vq-inline-images">
          {inline.map((f) => (
            <li key={f.token}>
              <PickedThumb file={f} />
              {f.name}
              <button type="button" aria-label={`${f.name} ${T.remove}`} onClick={() => files.removeInline(f)}>
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      {writable && (
        <div className="vq-format-bar" role="toolbar" aria-label={T.formatting}>
          {FORMATS.map(([kind, label]) => (
            <button
              key={kind}
              type="button"
              aria-label={label}
              title={label}
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => format(kind)}
            >
              <Icon name={kind} />
            </button>
          ))}
          <Slot name="writingHelp" props={{ text: draft, onReplace: setDraft }} />
        </div>
      )}
      <textarea
        ref={box}
        rows={1}
        value={draft}
        disabled={!writable}
        placeholder={placeholder}
        aria-label={placeholder}
        onChange={(e) => {
          editing.type(e.target.value);
          caretMoved(e.target);
        }}
        onSelect={(e) => caretMoved(e.currentTarget)}
        onBlur={() => editing.setCaret(null)}
        onPaste={(e) => {
          if (!editing.pasteTable(e)) files.pasteFiles(e);
        }}
        onKeyDown={onKeyDown}
      />
      {writable && (
        <button
          type="button"
          className="vq-attach"
          aria-label={T.attach}
          title={T.attach}
          onClick={() => void files.pickFiles()}
        >
          <Icon name="attachment" />
        </button>
      )}
      {writable && <ChatToolButton channel={channel} room={room} />}
      {writable && (
        <button
          type="button"
          className="vq-schedule"
          aria-label={SCHEDULE.button}
          title={SCHEDULE.button}
          onClick={() => {
            const refusal = scheduleRefusal(draft, !!target);
            setError(refusal);
            setScheduling(refusal === null);
          }}
        >
          <Icon name="schedule" />
        </button>
      )}
      {scheduling && (
        <PickTimeDialog
          title={SCHEDULE.button}
          label={SCHEDULE.when}
          confirm={SCHEDULE.confirm}
          onClose={() => setScheduling(false)}
          onPick={(at) => {
            const text = draft;
            return scheduleMessage(room, text, at).then(() => {
              setDraft((now) => unsentRest(now, text));
              setNotice(SCHEDULE.planned(plannedAt.format(at)));
            });
          }}
        />
      )}
      {notice && <p role="status">{notice}</p>}
      {dialog && (
        <SendDialog
          label={label}
          target={sendTarget()}
          rights={rights}
          files={dialog}
          draft={draft}
          onAdd={files.dialogActions.add}
          onRemove={files.dialogActions.remove}
          onClose={closeDialog}
        />
      )}
      {threadId && writable && (
        <label className="vq-also">
          <input type="checkbox" checked={alsoInChannel} onChange={(e) => setAlsoInChannel(e.target.checked)} />
          {T.alsoInChannel}
        </label>
      )}
      <ErrorLine text={error} />
    </div>
  );
}
