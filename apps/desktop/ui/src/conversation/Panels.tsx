import { useEffect, useMemo, useRef, useState } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { errorCode, errorText } from "../contract/errors";
import type { Channel, Member, Message, Uuid } from "../model/types";
import { useStore } from "../store/store";
import { setFollowing } from "../data/conversation";
import { ErrorLine } from "../ui/ErrorLine";
import { type MenuItem } from "../ui/Menu";
import { PanelFrame } from "./PanelFrame";
import { DetailsPanel } from "./DetailsPanel";
import { env, jumpTo, loadMembers, openThread, presenceOf, workspace } from "../store/workspace";
import { channelTitle } from "../model/channels";
import { Composer } from "./Composer";
import { MessageRow } from "./MessageRow";
import { FLASH_MS } from "./MessageList";
import { useMentionContext } from "../ui/MessageText";
import { memberRows, participants, roleColour } from "./members";
import { RANK_BADGE, rankOf } from "../store/ranks";
import { assemble } from "./rows";
import { VirtualRows } from "../ui/VirtualList";
import { T } from "./texts";
import { MemberManage } from "./MemberManage";
import { useThreadReading } from "./threadRead";
import { Slot } from "../store/slots";

const NO_MESSAGES: Message[] = [];

/**
 * Why a thread did not load, when it is not simply gone (the missing text says that), with a
 * way to load it again.
 */
function LoadFailure({ channelId, rootId, error }: { channelId: Uuid; rootId: Uuid; error: unknown }) {
  if (error === undefined || errorCode(error) === "not_found") return null;
  return (
    <div className="vq-load-failure">
      <ErrorLine text={errorText(error)} />
      <button type="button" className="secondary" onClick={() => void openThread(channelId, rootId)}>
        {T.retry}
      </button>
    </div>
  );
}

/** The thread of one message: the root, its replies (with this user's own ephemeral ones) and a composer. */
function ThreadPanel({ channel, rootId }: { channel: Channel; rootId: Uuid }) {
  const me = useStore(workspace, (s) => s.me);
  const thread = useStore(workspace, (s) => s.threads[rootId]);
  const inChannel = useStore(workspace, (s) => s.messages[channel.id]?.find((m) => m.id === rootId));
  const ephemeral = useStore(workspace, (s) => s.ephemeral[channel.id] ?? NO_MESSAGES);
  const mentions = useMentionContext();
  const loaded = thread?.messages ?? NO_MESSAGES;
  const root = inChannel ?? loaded.find((m) => m.id === rootId);
  const replies = useMemo(
    () =>
      assemble(
        loaded.filter((m) => m.id !== rootId),
        ephemeral.filter((m) => m.thread_id === rootId),
      ),
    [loaded, ephemeral, rootId],
  );
  const title = channelTitle(channel, me?.user.id ?? null, me?.user ?? null);
  const subtitle = channel.kind === "dm" ? title : `#${channel.name}`;
  const wrote = replies.some((m) => m.author.user_id === me?.user.id);
  const following = useStore(workspace, (s) => s.following[rootId]) ?? wrote;
  const [error, setError] = useState<string | null>(null);
  const body = useRef<HTMLDivElement>(null);
  // the read mark names a reply the server knows: not an ephemeral one of this user
  const lastReply = loaded.filter((m) => m.id !== rootId && !m.deleted).at(-1);
  const read = useThreadReading(body, channel, rootId, lastReply?.id ?? null, !!thread && !thread.loading);
  // a message jumped to flashes here too, in the middle of the panel
  const highlight = useStore(workspace, (s) => s.highlight);
  const highlightHere = !!highlight && (root?.id === highlight || replies.some((m) => m.id === highlight));
  useEffect(() => {
    if (!highlightHere) return;
    body.current?.querySelector(`[data-message-id="${CSS.escape(highlight)}"]`)?.scrollIntoView({ block: "center" });
    const t = setTimeout(() => workspace.set((s) => (s.highlight === highlight ? { highlight: null } : {})), FLASH_MS);
    return () => clearTimeout(t);
  }, [highlight, highlightHere]);
  const menu: MenuItem[] = [
    {
      key: "follow",
      label: following ? T.unfollow : T.follow,
      run: () =>
        void setFollowing(channel.id, rootId, !following).then(
          () => setError(null),
          (e: unknown) => setError(errorText(e)),
        ),
    },
    {
      key: "origin",
      label: root?.deleted ? T.showThreadInChannel : T.showRootInChannel,
      run: () => void jumpTo(channel.id, rootId, null),
    },
  ];
  return (
    <PanelFrame name="thread" title={T.thread} subtitle={subtitle} menu={menu}>
      <ErrorLine text={error} />
      <div className="vq-panel-body" ref={body} onScroll={read} onFocus={read}>
        {!root && !thread?.loading ? (
          <>
            <p className="vq-hint">{T.threadMissing}</p>
            <LoadFailure channelId={channel.id} rootId={rootId} error={thread?.error} />
          </>
        ) : (
          <>
            {root && <MessageRow message={root} compact={false} mentions={mentions} inThread />}
            {thread?.error === undefined ? (
              <p className="vq-thread-count">{replies.length > 0 ? T.threadCount(replies.length) : T.threadEmpty}</p>
            ) : (
              <LoadFailure channelId={channel.id} rootId={rootId} error={thread.error} />
            )}
            {root && <Slot name="threadSummary" props={{ channelId: channel.id, rootId }} />}
            {replies.map((m) => (
              <MessageRow key={m.id} message={m} compact={false} mentions={mentions} inThread />
            ))}
          </>
        )}
      </div>
      {channel.membership && root && <Composer channel={channel} title={title} threadId={rootId} />}
    </PanelFrame>
  );
}

function MemberRow({ m, channel }: { m: Member; channel: Channel }) {
  const roles = useStore(workspace, (s) => s.roles);
  const rank = useStore(workspace, (s) =>
    rankOf(
      { meId: s.me?.user.id ?? null, members: s.members, roles: s.roles, channelMod: s.channelMod },
      channel,
      m.user.id,
    ),
  );
  const presence = presenceOf(m, env.now());
  const colour = roleColour(m, roles);
  const badge = RANK_BADGE[rank];
  return (
    <div className="vq-member-row" data-testid="member-row" data-presence={presence ?? "bot"}>
      <span className="vq-avatar" aria-hidden="true">
        {Array.from(m.user.display_name)[0] ?? "?"}
      </span>
      <b style={colour ? { color: colour } : undefined}>{m.user.display_name}</b>
      {m.profile.job_grade && <span className="vq-hint">{m.profile.job_grade}</span>}
      {badge && <span className="vq-tag">{badge}</span>}
      {m.profile.status?.emoji && <span>{m.profile.status.emoji}</span>}
      {m.user.is_bot && <span className="vq-tag">{T.app}</span>}
      <span className="vq-hint">{m.profile.title || `@${m.user.username}`}</span>
      <MemberManage channel={channel} userId={m.user.id} />
    </div>
  );
}

/** The conversation's members, found by name, drawn a screenful at a time. */
function MembersPanel({ channel }: { channel: Channel }) {
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const me = useStore(workspace, (s) => s.me);
  const members = useStore(workspace, (s) => s.members);
  const loaded = useStore(workspace, (s) => s.channelMembers[channel.id]);
  const [query, setQuery] = useState("");
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (channel.kind === "text") loadMembers(channel.id).catch((e: unknown) => setError(errorText(e)));
  }, [channel.id, channel.kind]);
  const ids = useMemo(() => participants(channel, loaded, meId), [channel, loaded, meId]);
  const rows = useMemo(() => memberRows(members, ids, query, env.now()), [members, ids, query]);
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => 44,
    getItemKey: (i) => rows[i]!.user.id,
    overscan: 10,
  });
  const title = channelTitle(channel, meId, me?.user ?? null);
  const subtitle = channel.kind === "dm" ? title : T.membersSubtitle(channel.name, rows.length);
  return (
    <PanelFrame name="members" title={T.members} subtitle={subtitle}>
      <input
        className="vq-panel-search"
        value={query}
        placeholder={T.membersFind}
        aria-label={T.membersFind}
        onChange={(e) => setQuery(e.target.value)}
      />
      <ErrorLine text={error} />
      <div className="vq-panel-body" ref={scroller}>
        <VirtualRows virtualizer={virtualizer} row={(i) => <MemberRow m={rows[i]!} channel={channel} />} />
      </div>
    </PanelFrame>
  );
}

/** The right-hand panel, when one is open. */
export function Panel() {
  const panel = useStore(workspace, (s) => s.panel);
  const channel = useStore(workspace, (s) => (s.panel?.channelId ? s.channels[s.panel.channelId] : undefined));
  if (!panel || !channel) return null;
  if (panel.kind === "thread") return <ThreadPanel key={panel.rootId} channel={channel} rootId={panel.rootId} />;
  if (panel.name === "members") return <MembersPanel key={channel.id} channel={channel} />;
  if (panel.name === "details") return <DetailsPanel key={channel.id} channel={channel} />;
  return null;
}
