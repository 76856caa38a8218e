import { useEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from "react";
import { commands } from "../contract/commands";
import { errorText } from "../contract/errors";
import type { Channel, Uuid } from "../model/types";
import { replyPreviewOf } from "../store/messages";
import { useStore } from "../store/store";
import { canWrite, canWriteInThread, env, permissionsIn, workspace } from "../store/workspace";
import { afterPost, placeholderFor, roomKey, sendText, setReplyTarget, unsentRest } from "./compose";
import { insertMention, insertWord, mentionAt, type Candidate } from "./autocomplete";
import { MentionList, useMentionCandidates, type ListItem } from "./MentionList";
import { commandName, matchCommands, optionsGuide, roomCommands, slashAt, SLASH } from "./slash";
import { has } from "../model/permissions";
import { loadUploadLimit, sendFiles, uploadLimit } from "./fileSend";
import { INLINE_MAX, isInlineImage, pageFile, type Pending } from "./sending";
import { SendDialog } from "./SendDialog";
import { PickedThumb } from "./PickedThumb";
import { DROP, drops, receiveDrops, releaseFiles } from "./drop";
import { insertTableText, tableFromClipboard } from "../model/tablePaste";
import { T } from "./texts";
import { FORMATS, applyFormat, formatOfKey, type FormatKind } from "./formatting";
import { ErrorLine } from "../ui/ErrorLine";
import { useClosedByDialogs } from "../ui/Menu";
import { PickTimeDialog } from "./MessageDialogs";
import { scheduleMessage, scheduleRefusal } from "../data/schedule";
import { SCHEDULE } from "./texts";
import { ChatToolButton } from "./ChatToolDialog";
import { Icon } from "../ui/icons";
import { Slot } from "../store/slots";

const TYPING_EVERY_MS = 5000;
/** A list shown above the box: its items, what choosing one does, and a hint line. */
interface Popup {
  name: string;
  items: ListItem[];
  hint: string | null;
  choose: (index: number) => void;
}

/** The longest text a pasted table may make of the composer's draft. */
const COMPOSER_LIMIT = 4000;

const plannedAt = new Intl.DateTimeFormat("ko-KR", { dateStyle: "medium", timeStyle: "short" });

/**
 * The message box under a channel or in a thread: Enter sends, Shift+Enter breaks the line,
 * Escape drops the reply target.
 */
export function Composer({ channel, title, threadId }: { channel: Channel; title: string; threadId?: Uuid }) {
  const [draft, setDraft] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const [alsoInChannel, setAlsoInChannel] = useState(false);
  const [scheduling, setScheduling] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const room = { channelId: channel.id, threadId: threadId ?? null, alsoInChannel };
  const key = roomKey(room);
  const target = useStore(workspace, (s) => s.replyTargets[key]);
  const typedAt = useRef(0);
  const box = useRef<HTMLTextAreaElement>(null);
  // the caret while it stands alone in the box; null once the box lost it or a list was closed
  const [caret, setCaret] = useState<number | null>(null);
  const [pick, setPick] = useState(0);
  const mention = caret === null ? null : mentionAt(draft, caret);
  const candidates = useMentionCandidates(channel, mention?.typed ?? null);
  const allCommands = useStore(workspace, (s) => s.commands);
  const writable = threadId ? canWriteInThread(channel) : canWrite(channel);
  const placeholder = placeholderFor(channel, title, !!threadId);

  const [inline, setInline] = useState<Pending[]>([]);
  const [dialog, setDialog] = useState<Pending[] | null>(null);
  const perms = permissionsIn(channel);
  const rights = {
    isDm: channel.kind === "dm",
    canUpload: writable && has(perms, "ATTACH_FILES"),
    canSendDirect: channel.kind === "dm" && writable && has(perms, "SHARE_P2P"),
  };
  const sendTarget = () => ({
    channelId: channel.id,
    threadId: threadId ?? null,
    alsoInChannel: !!threadId && alsoInChannel,
    replyTo: target?.id ?? null,
  });
  useEffect(loadUploadLimit, []);

  const slash = caret === null || target ? null : slashAt(draft, caret);
  const popup = ((): Popup | null => {
    if (caret === null) return null;
    if (slash?.kind === "name") {
      const found = matchCommands(roomCommands(allCommands, channel.id, perms), slash.typed);
      const items = found.map((c) => ({ label: `/${commandName(c)}`, detail: c.description }));
      return {
        name: SLASH.commandList,
        items,
        hint: null,
        choose: (i) => insert(slash.typed.length + 1, items[i]!.label),
      };
    }
    if (slash?.kind === "options") {
      const command = roomCommands(allCommands, channel.id, perms).find(
        (c) => commandName(c).toLowerCase() === slash.name.toLowerCase(),
      );
      const guide = command ? optionsGuide(command, slash.rest) : null;
      if (!guide) return null;
      return {
        name: SLASH.optionList,
        items: guide.items,
        hint: guide.hint,
        choose: (i) => insert(guide.replaces, guide.items[i]!.insert),
      };
    }
    if (!mention) return null;
    return { name: SLASH.mentionList, items: candidates, hint: null, choose: (i) => chooseMention(candidates[i]!) };
  })();
  const listing = popup !== null && popup.items.length > 0;
  const shown = listing || !!popup?.hint;
  useClosedByDialogs(shown, box, () => {
    setCaret(null);
    box.current?.blur();
  });
  const listKey = `${slash?.kind ?? ""} ${popup?.name ?? ""} ${popup?.items.map((i) => i.label).join("\n") ?? ""}`;
  useEffect(() => setPick(0), [listKey]);

  /** Images go inline while every added file is one and there are at most ten; anything else opens the dialog. */
  const addFiles = (files: Pending[]) => {
    if (files.length === 0) return;
    if (dialog) {
      setDialog([...dialog, ...files]);
      return;
    }
    if (files.every(isInlineImage) && inline.length + files.length <= INLINE_MAX) {
      const limit = uploadLimit.get().bytes;
      const problem = files.some((f) => f.size === 0)
        ? T.emptyImage
        : files.some((f) => f.size > limit)
          ? T.imageTooLarge
          : null;
      setError(problem);
      if (problem) {
        releaseFiles(files);
        return;
      }
      setInline([...inline, ...files]);
      return;
    }
    setDialog([...inline, ...files]);
    setInline([]);
  };
  // the channel's own composer takes files dropped on the window, where files may be sent
  const takesDrops = !threadId && (rights.canUpload || rights.canSendDirect);
  const dragging = useStore(drops, (s) => s.dragging);
  useEffect(() => (takesDrops ? receiveDrops(addFiles) : undefined));
  const pickFiles = () =>
    commands.pick_files().then(
      (files) => addFiles(files),
      (e: unknown) => setError(errorText(e)),
    );
  const onPaste = (e: ClipboardEvent<HTMLTextAreaElement>) => {
    const el = e.currentTarget;
    try {
      const clip = { text: e.clipboardData.getData("text/plain"), html: e.clipboardData.getData("text/html") };
      const table = tableFromClipboard(clip, COMPOSER_LIMIT);
      if (table !== null) {
        e.preventDefault();
        const next = insertTableText(draft, { start: el.selectionStart, end: el.selectionEnd }, table, COMPOSER_LIMIT);
        setDraft(next.value);
        setError(null);
        requestAnimationFrame(() => el.setSelectionRange(next.caret, next.caret));
        return;
      }
    } catch (err) {
      e.preventDefault();
      setError(errorText(err));
      return;
    }
    const files = [...e.clipboardData.files];
    if (files.length === 0) return;
    e.preventDefault();
    void Promise.all(files.map(pageFile)).then(addFiles);
  };
  const closeDialog = (sent: boolean) => {
    const files = dialog ?? [];
    setDialog(null);
    if (sent) {
      setDraft("");
      afterPost(room);
    } else releaseFiles(files);
  };

  const send = async () => {
    if (sending) return;
    setSending(true);
    // what goes is the text of this moment; what is typed while it is on its way stays
    const text = draft;
    const images = inline;
    try {
      if (images.length > 0) {
        if (!rights.canUpload) throw new Error(T.noImagePermission);
        if (target?.deleted) throw new Error(T.replyDeleted);
        await sendFiles(sendTarget(), images, "server", text);
        setInline((now) => now.filter((f) => !images.includes(f)));
        setDraft((now) => unsentRest(now, text));
        afterPost(room);
      } else if ((await sendText(room, text)) === null) setDraft((now) => unsentRest(now, text));
      setError(null);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSending(false);
    }
  };

  const caretMoved = (el: HTMLTextAreaElement) =>
    setCaret(el.selectionStart === el.selectionEnd ? el.selectionStart : null);

  /** Puts the changed text in the box with the caret after the inserted part. */
  const settle = (next: { text: string; caret: number }) => {
    const el = box.current;
    setDraft(next.text);
    setCaret(next.caret);
    if (el) requestAnimationFrame(() => el.setSelectionRange(next.caret, next.caret));
  };
  const insert = (replaces: number, word: string) => {
    if (caret !== null) settle(insertWord(draft, caret, replaces, word));
  };
  const chooseMention = (c: Candidate) => {
    if (caret !== null && mention) settle(insertMention(draft, caret, mention.start, c.name));
  };

  /** Changes the draft around the selection and keeps the changed part selected. */
  const format = (kind: FormatKind) => {
    const el = box.current;
    if (!el) return;
    const r = applyFormat(draft, el.selectionStart, el.selectionEnd, kind);
    setDraft(r.text);
    requestAnimationFrame(() => {
      el.focus();
      el.setSelectionRange(r.start, r.end);
    });
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    const shortcut = formatOfKey(e);
    if (shortcut) {
      e.preventDefault();
      format(shortcut);
      return;
    }
    if (listing && !e.nativeEvent.isComposing) {
      const count = popup.items.length;
      const move = e.key === "ArrowDown" ? 1 : e.key === "ArrowUp" ? -1 : 0;
      if (move !== 0) {
        e.preventDefault();
        setPick((i) => (i + move + count) % count);
        return;
      }
      if (e.key === "Enter" || e.key === "Tab") {
        e.preventDefault();
        popup.choose(Math.min(pick, count - 1));
        return;
      }
    }
    if (shown && e.key === "Escape" && !e.nativeEvent.isComposing) {
      e.preventDefault();
      e.stopPropagation();
      setCaret(null);
      return;
    }
    if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      void send();
    } else if (e.key === "Escape" && target) {
      e.preventDefault();
      e.stopPropagation();
      setReplyTarget(key, null);
    }
  };

  const onChange = (text: string) => {
    setDraft(text);
    const now = env.now();
    if (text !== "" && !text.startsWith("/") && now - typedAt.current >= TYPING_EVERY_MS) {
      typedAt.current = now;
      commands.send_typing({ channelId: channel.id }).catch(() => {});
    }
  };

  const label = channel.kind === "dm" ? `@${title}` : `#${channel.name}`;
  return (
    <div className="vq-composer">
      <Slot name="channelSuggestions" props={{ channelId: threadId ? null : channel.id }} />
      {takesDrops && dragging && (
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
          <button type="button" aria-label="답장 취소" onClick={() => setReplyTarget(key, null)}>
            ×
          </button>
        </div>
      )}
      {shown && (
        <div className="vq-complete">
          {listing && (
            <MentionList
              name={popup.name}
              items={popup.items}
              at={pick}
              onPick={(item) => popup.choose(popup.items.indexOf(item))}
              onHover={setPick}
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
              <button
                type="button"
                aria-label={`${f.name} ${T.remove}`}
                onClick={() => {
                  releaseFiles([f]);
                  setInline(inline.filter((x) => x !== f));
                }}
              >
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
          onChange(e.target.value);
          caretMoved(e.target);
        }}
        onSelect={(e) => caretMoved(e.currentTarget)}
        onBlur={() => setCaret(null)}
        onPaste={onPaste}
        onKeyDown={onKeyDown}
      />
      {writable && (
        <button
          type="button"
          className="vq-attach"
          aria-label={T.attach}
          title={T.attach}
          onClick={() => void pickFiles()}
        >
          ＋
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
          onAdd={() =>
            void commands.pick_files().then(
              (files) => setDialog((d) => [...(d ?? []), ...files]),
              () => {},
            )
          }
          onRemove={(token) => {
            releaseFiles(dialog.filter((f) => f.token === token));
            setDialog((d) => (d ?? []).filter((f) => f.token !== token));
          }}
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
