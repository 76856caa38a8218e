import { useEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from "react";
import { commands } from "../contract/commands";
import { errorText } from "../contract/errors";
import type { Channel, Uuid } from "../model/types";
import { replyPreviewOf } from "../store/messages";
import { useStore } from "../store/store";
import { env, workspace } from "../store/workspace";
import { canWrite, canWriteInThread, placeholderFor, roomKey, sendText, setReplyTarget } from "./compose";
import { insertMention, mentionAt, type Candidate } from "./autocomplete";
import { MentionList, useMentionCandidates } from "./MentionList";
import { has, toPermissions } from "../model/permissions";
import { loadUploadLimit, sendFiles, uploadLimit } from "./fileSend";
import { INLINE_MAX, isInlineImage, pageFile, type Pending } from "./sending";
import { SendDialog } from "./SendDialog";
import { insertTableText, tableFromClipboard } from "./tablePaste";
import { T } from "./texts";
import { FORMATS, applyFormat, formatOfKey, type FormatKind } from "./formatting";
import { ErrorLine } from "../shell/Popups";
import { PickTimeDialog } from "./MessageDialogs";
import { scheduleMessage, scheduleRefusal } from "./schedule";
import { SCHEDULE } from "./texts";

const TYPING_EVERY_MS = 5000;
const FORMAT_MARKS: Record<FormatKind, string> = {
  bold: "B",
  italic: "I",
  strike: "S",
  code: "</>",
  link: "🔗",
  bullets: "•",
  quote: "❝",
  codeBlock: "{ }",
  checklist: "☑",
  table: "▦",
};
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
  const [mention, setMention] = useState<{ start: number; typed: string } | null>(null);
  const [pick, setPick] = useState(0);
  const candidates = useMentionCandidates(channel, mention?.typed ?? null);
  const listing = mention !== null && candidates.length > 0;
  const writable = threadId ? canWriteInThread(channel) : canWrite(channel);
  const placeholder = placeholderFor(channel, title, !!threadId);

  const [inline, setInline] = useState<Pending[]>([]);
  const [dialog, setDialog] = useState<Pending[] | null>(null);
  const perms = toPermissions(channel.my_permissions);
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
      if (problem) return;
      setInline([...inline, ...files]);
      return;
    }
    setDialog([...inline, ...files]);
    setInline([]);
  };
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
      setReplyTarget(key, null);
    } else {
      const held = files.filter((f) => !f.source).map((f) => f.token);
      if (held.length > 0) commands.forget_files({ tokens: held }).catch(() => {});
    }
  };

  const send = async () => {
    if (sending) return;
    setSending(true);
    try {
      if (inline.length > 0) {
        if (!rights.canUpload) throw new Error(T.noImagePermission);
        if (target?.deleted) throw new Error(T.replyDeleted);
        await sendFiles(sendTarget(), inline, "server", draft);
        setInline([]);
        setDraft("");
        setReplyTarget(key, null);
      } else if ((await sendText(room, draft)) === null) setDraft("");
      setError(null);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSending(false);
    }
  };

  const caretMoved = (el: HTMLTextAreaElement) => {
    const found = el.selectionStart === el.selectionEnd ? mentionAt(el.value, el.selectionStart) : null;
    setMention((cur) => (cur?.start === found?.start && cur?.typed === found?.typed ? cur : found));
    if (found?.typed !== mention?.typed) setPick(0);
  };

  const choose = (c: Candidate) => {
    const el = box.current;
    if (!el || !mention) return;
    const next = insertMention(draft, el.selectionStart, mention.start, c.name);
    setDraft(next.text);
    setMention(null);
    requestAnimationFrame(() => el.setSelectionRange(next.caret, next.caret));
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
      const move = e.key === "ArrowDown" ? 1 : e.key === "ArrowUp" ? -1 : 0;
      if (move !== 0) {
        e.preventDefault();
        setPick((i) => (i + move + candidates.length) % candidates.length);
        return;
      }
      if (e.key === "Enter" || e.key === "Tab") {
        e.preventDefault();
        choose(candidates[Math.min(pick, candidates.length - 1)]!);
        return;
      }
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        setMention(null);
        return;
      }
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

  return (
    <div className="vq-composer">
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
      {listing && <MentionList items={candidates} at={pick} onPick={choose} onHover={setPick} />}
      {inline.length > 0 && (
        <ul className="vq-inline-images">
          {inline.map((f) => (
            <li key={f.token}>
              {f.name}
              <button
                type="button"
                aria-label={`${f.name} ${T.remove}`}
                onClick={() => setInline(inline.filter((x) => x.token !== f.token))}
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
              {FORMAT_MARKS[kind]}
            </button>
          ))}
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
        onBlur={() => setMention(null)}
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
          ⏰
        </button>
      )}
      {scheduling && (
        <PickTimeDialog
          title={SCHEDULE.button}
          label={SCHEDULE.when}
          confirm={SCHEDULE.confirm}
          onClose={() => setScheduling(false)}
          onPick={(at) =>
            scheduleMessage(room, draft, at).then(() => {
              setDraft("");
              setNotice(SCHEDULE.planned(plannedAt.format(at)));
            })
          }
        />
      )}
      {notice && <p role="status">{notice}</p>}
      {dialog && (
        <SendDialog
          label={channel.kind === "dm" ? `@${title}` : `#${channel.name}`}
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
          onRemove={(token) => setDialog((d) => (d ?? []).filter((f) => f.token !== token))}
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
