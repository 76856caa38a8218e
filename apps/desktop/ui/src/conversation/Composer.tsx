import { useRef, useState, type KeyboardEvent } from "react";
import { commands } from "../contract/commands";
import { errorText } from "../contract/errors";
import type { Channel } from "../model/types";
import { replyPreviewOf } from "../store/messages";
import { useStore } from "../store/store";
import { env, workspace } from "../store/workspace";
import { canWrite, placeholderFor, sendText, setReplyTarget } from "./compose";

const TYPING_EVERY_MS = 5000;

/** The message box under a channel: Enter sends, Shift+Enter breaks the line. */
export function Composer({ channel, title }: { channel: Channel; title: string }) {
  const [draft, setDraft] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const target = useStore(workspace, (s) => s.replyTargets[channel.id]);
  const typedAt = useRef(0);
  const writable = canWrite(channel);

  const send = async () => {
    if (sending) return;
    setSending(true);
    try {
      if ((await sendText(channel.id, draft)) === null) setDraft("");
      setError(null);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSending(false);
    }
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      void send();
    } else if (e.key === "Escape" && target) {
      e.preventDefault();
      e.stopPropagation();
      setReplyTarget(channel.id, null);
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
          <button type="button" aria-label="답장 취소" onClick={() => setReplyTarget(channel.id, null)}>
            ×
          </button>
        </div>
      )}
      <textarea
        rows={1}
        value={draft}
        disabled={!writable}
        placeholder={placeholderFor(channel, title)}
        aria-label={placeholderFor(channel, title)}
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={onKeyDown}
      />
      {error && (
        <p className="vq-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
