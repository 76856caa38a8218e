import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import type { Channel, Message } from "../model/types";
import { useStore } from "../store/store";
import { loadHistory, workspace } from "../store/workspace";
import { assemble, buildRows, type Row } from "./rows";
import { MessageRow } from "./MessageRow";
import { useMentionContext, type MentionContext } from "./MessageText";
import { T } from "./texts";

const STICK_PX = 80;
const LOAD_OLDER_PX = 120;
const JUMP_PX = 180;
const NO_EPHEMERAL: Message[] = [];
const NO_MESSAGES: Message[] = [];

function HistoryHead({ channel, meId }: { channel: Channel; meId: string | null }) {
  const history = useStore(workspace, (s) => s.history[channel.id]);
  if (history === "loading") return <p className="vq-loading">{T.loading}</p>;
  if (history !== "complete") return null;
  const selfDm = channel.kind === "dm" && (channel.recipients ?? []).every((u) => u.id === meId);
  if (channel.kind === "dm") return <p className="vq-history-start">{selfDm ? T.dmSelf : T.dmOther}</p>;
  if (channel.kind === "voice") return <p className="vq-history-start">{T.voiceChat}</p>;
  return (
    <div className="vq-history-start">
      <h3>{T.channelStart(channel.name)}</h3>
      {channel.topic && <p>{channel.topic}</p>}
    </div>
  );
}

/** A list row, or the card or loading line at the top of the history. */
type ListRow = Row | { kind: "head"; key: "head" };

interface RowContext {
  channel: Channel;
  meId: string | null;
  mentions: MentionContext;
}

function RowView({ row, ctx }: { row: ListRow; ctx: RowContext }) {
  const { channel, meId } = ctx;
  if (row.kind === "head") return <HistoryHead channel={channel} meId={meId} />;
  if (row.kind === "day")
    return (
      <div className="vq-divider" data-testid="day-divider" role="separator">
        <span>{row.label}</span>
      </div>
    );
  if (row.kind === "new")
    return (
      <div className="vq-divider vq-new" data-testid="new-divider" role="separator">
        <span>{T.newMessages}</span>
      </div>
    );
  return <MessageRow message={row.message} compact={row.compact} mentions={ctx.mentions} />;
}

/** The channel's messages, drawn a screenful at a time. */
export function MessageList({ channel }: { channel: Channel }) {
  const id = channel.id;
  const messages = useStore(workspace, (s) => s.messages[id] ?? NO_MESSAGES);
  const ephemeral = useStore(workspace, (s) => s.ephemeral[id] ?? NO_EPHEMERAL);
  const history = useStore(workspace, (s) => s.history[id]);
  const marker = useStore(workspace, (s) => s.readMarker[id] ?? null);
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const rows = useMemo<ListRow[]>(
    () => [{ kind: "head", key: "head" }, ...buildRows(assemble(messages, ephemeral), meId, marker)],
    [messages, ephemeral, meId, marker],
  );

  const mentions = useMentionContext();
  const ctx = useMemo(() => ({ channel, meId, mentions }), [channel, meId, mentions]);
  const scroller = useRef<HTMLDivElement>(null);
  const atBottom = useRef(true);
  const [far, setFar] = useState(false);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: (i) => {
      const r = rows[i];
      return r?.kind === "message" ? (r.compact ? 28 : 56) : 36;
    },
    getItemKey: (i) => rows[i]!.key,
    overscan: 8,
  });

  // An older page put in front keeps the rows on screen where they were; a new last row
  // keeps the list at the bottom while the user was there, or when it is the user's own.
  const firstKey = useRef<string | null>(null);
  const lastKey = useRef<string | null>(null);
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const prevFirst = firstKey.current;
    const prevLast = lastKey.current;
    firstKey.current = rows[1]?.key ?? null;
    const last = rows[rows.length - 1]!;
    lastKey.current = last.key;
    const shifted =
      prevFirst !== null && prevFirst !== firstKey.current ? rows.findIndex((r) => r.key === prevFirst) : -1;
    if (shifted > 1 && !atBottom.current) {
      const cache = virtualizer.measurementsCache;
      const added = (cache[shifted]?.start ?? 0) - (cache[1]?.start ?? 0);
      virtualizer.scrollToOffset(el.scrollTop + added);
      return;
    }
    const mine = last.kind === "message" && last.message.author.user_id === meId && last.key !== prevLast;
    if (atBottom.current || mine) {
      atBottom.current = true;
      virtualizer.scrollToIndex(rows.length - 1, { align: "end" });
    }
  }, [rows, meId, virtualizer]);

  useEffect(() => {
    atBottom.current = true;
    firstKey.current = lastKey.current = null;
  }, [id]);

  const onScroll = () => {
    const el = scroller.current;
    if (!el) return;
    const fromBottom = el.scrollHeight - el.scrollTop - el.clientHeight;
    atBottom.current = fromBottom <= STICK_PX;
    setFar(fromBottom > JUMP_PX);
    if (el.scrollTop <= LOAD_OLDER_PX && history === "partial") void loadHistory(id, true);
  };

  // a list that does not fill the view loads older pages until it does
  useEffect(() => {
    const el = scroller.current;
    if (el && history === "partial" && el.scrollHeight <= el.clientHeight) void loadHistory(id, true);
  }, [history, id, rows.length]);

  const items = virtualizer.getVirtualItems();
  return (
    <div className="vq-list-wrap">
      <div className="vq-message-list" data-testid="message-list" ref={scroller} onScroll={onScroll}>
        <div className="vq-list-body" style={{ height: virtualizer.getTotalSize() }}>
          {items.map((v) => (
            <div
              key={v.key}
              className="vq-list-row"
              data-index={v.index}
              ref={virtualizer.measureElement}
              style={{ transform: `translateY(${v.start}px)` }}
            >
              <RowView row={rows[v.index]!} ctx={ctx} />
            </div>
          ))}
        </div>
      </div>
      {far && (
        <button
          type="button"
          className="vq-jump"
          onClick={() => virtualizer.scrollToIndex(rows.length - 1, { align: "end" })}
        >
          {T.jumpLatest}
        </button>
      )}
    </div>
  );
}
