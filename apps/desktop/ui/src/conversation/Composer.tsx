import { useRef, useState, type KeyboardEvent } from "react";
import { commands } from "../contract/commands";
import { errorText } from "../contract/errors";
import type { Channel, Uuid } from "../model/types";
import { replyPreviewOf } from "../store/messages";
import { useStore } from "../store/store";
import { env, workspace } from "../store/workspace";
import { canWrite, canWriteInThread, placeholderFor, roomKey, sendText, setReplyTarget } from "./compose";
import { insertMention, mentionAt, type Candidate } from "./autocomplete";
import { MentionList, useMentionCandidates } from "./MentionList";
import { T } from "./texts";

const TYPING_EVERY_MS = 5000;

/**
 * The message box under a channel or in a thread: Enter sends, Shift+Enter breaks the line,
 * Escape drops the reply target.
 */
export function Composer({ channel, title, threadId }: { channel: Channel; title: string; threadId?: Uuid }) {
  const [draft, setDraft] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const [alsoInChannel, setAlsoInChannel] = useState(false);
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

  const send = async () => {
    if (sending) return;
    setSending(true);
    try {
      if ((await sendText(room, draft)) === null) setDraft("");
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

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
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
        onKeyDown={onKeyDown}
      />
      {threadId && writable && (
        <label className="vq-also">
          <input type="checkbox" checked={alsoInChannel} onChange={(e) => setAlsoInChannel(e.target.checked)} />
          {T.alsoInChannel}
        </label>
      )}
      {error && (
        <p className="vq-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
