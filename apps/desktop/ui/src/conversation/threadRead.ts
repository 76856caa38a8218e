// Reading a thread: the thread panel's rule for when to mark it read (half a second after the user last scrolled or came back, while at the bottom).
import { useEffect, useMemo, useRef, type RefObject } from "react";
import type { Channel, Uuid } from "../model/types";
import { workspace } from "../store/workspace";
import { markThreadRead } from "../data/reads";

export const READ_DELAY_MS = 500;
/** How near the bottom of the panel still counts as having read the last reply. */
export const BOTTOM_PX = 80;

/**
 * What to send for an open thread, or null for nothing: in a text channel the read mark goes
 * up to the last reply (again only once another reply came, or the thread turned unread);
 * elsewhere the thread is marked only while it is unread.
 */
export function threadMark(
  kind: Channel["kind"],
  lastReplyId: Uuid | null,
  unread: boolean,
  lastSent: Uuid | null,
): { through: Uuid | null } | null {
  if (kind === "text" && lastReplyId) return unread || lastReplyId !== lastSent ? { through: lastReplyId } : null;
  return unread ? { through: null } : null;
}

/**
 * Calls `mark` once the user has been still for `delay` after the last `poke`, if the view
 * is then within reach of its bottom.
 */
export function threadReader({
  nearBottom,
  mark,
  delay = READ_DELAY_MS,
}: {
  nearBottom: () => boolean;
  mark: () => void;
  delay?: number;
}): { poke: () => void; stop: () => void } {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const stop = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  return {
    poke: () => {
      stop();
      timer = setTimeout(() => {
        timer = null;
        if (nearBottom()) mark();
      }, delay);
    },
    stop,
  };
}

export const atBottom = (el: HTMLElement) => el.scrollHeight - el.scrollTop - el.clientHeight <= BOTTOM_PX;

/**
 * Marks the open thread read by the rule above. The panel passes the returned function to its
 * scroll and focus handlers; opening the thread, a new last reply and the window regaining
 * focus count as well, or a thread too short to scroll could never be read.
 */
export function useThreadReading(
  body: RefObject<HTMLElement | null>,
  channel: Channel,
  rootId: Uuid,
  lastReplyId: Uuid | null,
  loaded: boolean,
): () => void {
  const now = useRef({ channel, lastReplyId, loaded });
  now.current = { channel, lastReplyId, loaded };
  const sent = useRef<Uuid | null>(null);
  const reader = useMemo(
    () =>
      threadReader({
        nearBottom: () => !!body.current && atBottom(body.current),
        mark: () => {
          const { channel, lastReplyId, loaded } = now.current;
          if (!loaded) return;
          const unread = !!workspace.get().unreadThreads[rootId];
          const mark = threadMark(channel.kind, lastReplyId, unread, sent.current);
          if (!mark) return;
          const before = sent.current;
          sent.current = mark.through;
          markThreadRead(channel.id, rootId, mark.through).catch(() => {
            // the next scroll or focus tries again
            sent.current = before;
          });
        },
      }),
    [body, rootId],
  );
  useEffect(() => {
    reader.poke();
  }, [reader, lastReplyId, loaded]);
  useEffect(() => {
    window.addEventListener("focus", reader.poke);
    return () => {
      window.removeEventListener("focus", reader.poke);
      reader.stop();
    };
  }, [reader]);
  return reader.poke;
}
