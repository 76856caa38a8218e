import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { measureElement, useVirtualizer } from "@tanstack/react-virtual";
import type { Channel, Message } from "../model/types";
import { useStore } from "../store/store";
import { loadHistory, loadNewer, markRead, select, workspace } from "../store/workspace";
import { assemble, buildRows, RowHeights, type Row } from "./rows";
import { MessageRow } from "./MessageRow";
import { useMentionContext, type MentionContext } from "../ui/MessageText";
import { VirtualRows } from "../ui/VirtualList";
import { CH, T } from "./texts";
import { useChannelActions } from "./ChannelActions";
import { ErrorLine } from "../ui/ErrorLine";

const STICK_PX = 80;
const LOAD_OLDER_PX = 120;
const JUMP_PX = 180;
/** How long a message jumped to flashes. */
export const FLASH_MS = 2500;
const NO_EPHEMERAL: Message[] = [];
const NO_MESSAGES: Message[] = [];

function HistoryHead({ channel, meId }: { channel: Channel; meId: string | null }) {
  const history = useStore(workspace, (s) => s.history[channel.id]);
  if (history === "loading") return <p className="vq-loading">{T.loading}</p>;
  if (history !== "complete") return null;
  const selfDm = channel.kind === "dm" && (channel.recipients ?? []).every((u) => u.id === meId);
  if (channel.kind === "dm") return <p className="vq-history-start">{selfDm ? T.dmSelf : T.dmOther}</p>;
  if (channel.kind === "voice") return <p className="vq-history-start">{T.voiceChat}</p>;
  return <ChannelStart channel={channel} />;
}

/** The top of a text channel's history: its name, topic and unit, and the ways to add people and see its details. */
function ChannelStart({ channel }: { channel: Channel }) {
  const unit = useStore(workspace, (s) => s.orgUnits.find((u) => u.id === channel.org_unit_id)?.name);
  const [error, setError] = useState<string | null>(null);
  const { actions, dialog } = useChannelActions(channel, setError);
  return (
    <div className="vq-history-start">
      <h3>{T.channelStart(channel.name)}</h3>
      {channel.topic && <p>{channel.topic}</p>}
      {unit && <p className="vq-hint">{CH.unitTag(unit)}</p>}
      <div className="vq-dialog-actions">
        {channel.membership && (
          <button type="button" className="secondary" onClick={actions.invite}>
            {CH.invite}
          </button>
        )}
        <button type="button" className="secondary" onClick={actions.details}>
          {CH.details}
        </button>
      </div>
      <ErrorLine text={error} />
      {dialog}
    </div>
  );
}

/** A list row, or the card or loading line at the top of the history. */
type ListRow = Row | { kind: "head"; key: "head" };

// the heights rows were drawn at, shared by the lists: one opened later lays its rows out at them
const drawnHeights = new RowHeights();

interface RowContext {
  channel: Channel;
  meId: string | null;
  mentions: MentionContext;
  /** The key of the message that arrived last at the end of the list, while it slides in. */
  arrived: string | null;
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
  return (
    <MessageRow
      message={row.message}
      compact={row.compact}
      mentions={ctx.mentions}
      arriving={row.key === ctx.arrived}
    />
  );
}

/** The channel's messages, drawn a screenful at a time. */
export function MessageList({ channel }: { channel: Channel }) {
  const id = channel.id;
  const messages = useStore(workspace, (s) => s.messages[id] ?? NO_MESSAGES);
  const ephemeral = useStore(workspace, (s) => s.ephemeral[id] ?? NO_EPHEMERAL);
  const history = useStore(workspace, (s) => s.history[id]);
  const detached = useStore(workspace, (s) => !!s.detached[id]);
  const marker = useStore(workspace, (s) => s.readMarker[id] ?? null);
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const rows = useMemo<ListRow[]>(
    () => [{ kind: "head", key: "head" }, ...buildRows(assemble(messages, ephemeral), meId, marker)],
    [messages, ephemeral, meId, marker],
  );

  const mentions = useMentionContext();
  const [arrived, setArrived] = useState<string | null>(null);
  const ctx = useMemo(() => ({ channel, meId, mentions, arrived }), [channel, meId, mentions, arrived]);
  const scroller = useRef<HTMLDivElement>(null);
  const atBottom = useRef(true);
  const [far, setFar] = useState(false);
  // the row at the top of the view, how far above the view's top it starts, and the scroll
  // position it was taken at: while the user is away from the bottom, rows put in or resized
  // above it leave it where it is. Once the view has moved from that position (the user
  // scrolled, the list scrolled itself to a row) the anchor is out of date until the next
  // scroll event takes it again: putting the view back then would undo the user's scroll.
  const anchor = useRef<{ key: string; delta: number; top: number } | null>(null);
  const indexOf = useRef(new Map<string, number>());
  indexOf.current = useMemo(() => new Map(rows.map((r, i) => [r.key, i])), [rows]);
  const keepAnchor = (starts: readonly { start: number }[]) => {
    const el = scroller.current;
    const a = anchor.current;
    if (!el || !a || (atBottom.current && !detached) || Math.abs(el.scrollTop - a.top) > 1) return;
    const at = starts[indexOf.current.get(a.key) ?? -1];
    if (!at || Math.abs(at.start - a.delta - el.scrollTop) <= 1) return;
    el.scrollTop = at.start - a.delta;
    a.top = el.scrollTop;
  };
  // the virtualiser lays out all the rows again whenever it is handed another key function:
  // one per list of rows lets a scroll or a measured row move only the offsets after it
  const getItemKey = useCallback((i: number) => rows[i]!.key, [rows]);
  // the heights known when the rows were made: the layout of one list of rows never changes
  // its estimates
  const estimateSize = useMemo(() => {
    const heights = drawnHeights.copy();
    return (i: number) => heights.estimate(rows[i]);
  }, [rows]);
  const virtualizer = useVirtualizer({
    onChange: (v) => keepAnchor(v.measurementsCache),
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize,
    getItemKey,
    measureElement: (el, entry, v) => {
      const height = measureElement(el, entry, v);
      drawnHeights.note(rows[v.indexFromElement(el)], height);
      return height;
    },
    overscan: 8,
  });

  useLayoutEffect(() => keepAnchor(virtualizer.measurementsCache));

  // A new last row keeps the list at the bottom while the user was there, or when it is the
  // user's own. A detached list grows downwards by the pages the user scrolls to, and keeps
  // its place.
  const lastKey = useRef<string | null>(null);
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const prevLast = lastKey.current;
    const last = rows[rows.length - 1]!;
    lastKey.current = last.key;
    // a message added after the message that was last slides in; a first page, an older
    // page put in above and a detached list's newer pages do not
    const before = prevLast === null ? undefined : rows[indexOf.current.get(prevLast) ?? -1];
    if (before?.kind === "message" && last.kind === "message" && last.key !== prevLast && !detached)
      setArrived(last.key);
    const mine = last.kind === "message" && last.message.author.user_id === meId && last.key !== prevLast;
    if ((atBottom.current && !detached) || mine) {
      atBottom.current = true;
      // the rows drawn in this commit are measured already: the list takes its measured height
      // first, so that the scroll to the end is not cut short at the height it was drawn with
      const body = el.firstElementChild as HTMLElement | null;
      if (body) body.style.height = `${virtualizer.getTotalSize()}px`;
      virtualizer.scrollToIndex(rows.length - 1, { align: "end" });
    }
  }, [rows, meId, virtualizer, detached]);

  useEffect(() => {
    atBottom.current = true;
    lastKey.current = null;
    anchor.current = null;
  }, [id]);

  // a highlighted message is brought to the middle of the view once it is in the list, and
  // flashes for 2.5 seconds; pages loaded meanwhile leave the view where the user takes it
  const highlight = useStore(workspace, (s) => s.highlight);
  const highlightShown = !!highlight && indexOf.current.has(highlight);
  useEffect(() => {
    const at = highlight ? indexOf.current.get(highlight) : undefined;
    if (at === undefined) return;
    atBottom.current = false;
    virtualizer.scrollToIndex(at, { align: "center" });
    const t = setTimeout(() => workspace.set((s) => (s.highlight === highlight ? { highlight: null } : {})), FLASH_MS);
    return () => clearTimeout(t);
  }, [highlight, highlightShown, virtualizer]);

  // the read mark is tried whenever the user may have come to see the bottom of the list
  useEffect(() => {
    const attempt = () => markRead(id, atBottom.current);
    attempt();
    const onVisible = () => document.visibilityState === "visible" && attempt();
    window.addEventListener("focus", attempt);
    window.addEventListener("resize", attempt);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      window.removeEventListener("focus", attempt);
      window.removeEventListener("resize", attempt);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [id, rows.length]);

  const onScroll = () => {
    const el = scroller.current;
    if (!el) return;
    const fromBottom = el.scrollHeight - el.scrollTop - el.clientHeight;
    atBottom.current = fromBottom <= STICK_PX;
    const top = virtualizer.getVirtualItems().find((v) => v.end > el.scrollTop && v.key !== "head");
    anchor.current = top ? { key: String(top.key), delta: top.start - el.scrollTop, top: el.scrollTop } : null;
    setFar(fromBottom > JUMP_PX);
    markRead(id, atBottom.current);
    if (el.scrollTop <= LOAD_OLDER_PX && history === "partial") void loadHistory(id, true);
    if (atBottom.current && detached) void loadNewer(id);
  };

  // a list that does not fill the view loads older pages until it does, and a detached one
  // the newer pages
  useEffect(() => {
    const el = scroller.current;
    if (!el || el.scrollHeight > el.clientHeight) return;
    if (history === "partial") void loadHistory(id, true);
    else if (detached) void loadNewer(id);
  }, [history, detached, id, rows.length]);

  // the newest messages: a detached list gives way to the channel's newest page
  const toLatest = () => {
    atBottom.current = true;
    workspace.set({ highlight: null });
    if (detached) select(id);
    else virtualizer.scrollToIndex(rows.length - 1, { align: "end" });
  };

  return (
    <div className="vq-list-wrap">
      <div className="vq-message-list" data-testid="message-list" ref={scroller} onScroll={onScroll}>
        <VirtualRows virtualizer={virtualizer} row={(i) => <RowView row={rows[i]!} ctx={ctx} />} />
      </div>
      {(far || detached) && (
        <button type="button" className="vq-jump" onClick={toLatest}>
          {T.jumpLatest}
        </button>
      )}
    </div>
  );
}
