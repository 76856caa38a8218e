import { useEffect, useState } from "react";
import type { Channel } from "../model/types";
import { useStore } from "../store/store";
import { env, loadMembers, presenceOf, togglePanel, workspace } from "../store/workspace";
import { ErrorLine } from "../ui/ErrorLine";
import { MenuButton } from "../ui/Menu";
import { useChannelActions } from "./ChannelActions";
import { hideMessages } from "./messageActions";
import { clearSelection, selection } from "./selection";
import { errorText } from "../contract/errors";
import { participants } from "./members";
import { channelTitle } from "../model/channels";
import { useJoin } from "../data/channels";
import { openProfile, openView } from "../store/nav";
import { Composer } from "./Composer";
import { MessageList } from "./MessageList";
import { typingLine } from "./rows";
import { CH, T } from "./texts";
import { Icon } from "../ui/icons";
import { useNow } from "../ui/useNow";

const NOBODY: Record<string, number> = {};

function TypingLine({ channelId }: { channelId: string }) {
  const typing = useStore(workspace, (s) => s.typing[channelId] ?? NOBODY);
  const members = useStore(workspace, (s) => s.members);
  const [someone, setSomeone] = useState(false);
  const now = Math.max(useNow(someone ? 1000 : null), env.now());
  const who = Object.entries(typing).filter(([, until]) => until > now);
  useEffect(() => setSomeone(who.length > 0), [who.length]);
  const names = who.map(([id]) => members[id]?.user.display_name ?? id);
  return (
    <p className="vq-typing" data-testid="typing" aria-live="polite">
      {typingLine(names)}
    </p>
  );
}

function MemberStack({ channel }: { channel: Channel }) {
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const loaded = useStore(workspace, (s) => s.channelMembers[channel.id]);
  const members = useStore(workspace, (s) => s.members);
  useEffect(() => {
    if (channel.kind === "text" && channel.membership) loadMembers(channel.id).catch(() => {});
  }, [channel.id, channel.kind, channel.membership]);
  const ids = participants(channel, loaded, meId).filter((id) => members[id] && !members[id].is_disabled);
  // a channel's count is told once its member list is in; until then (or when it could not
  // be read) the stack claims no number
  const known = channel.kind === "dm" || loaded !== undefined;
  return (
    <button
      type="button"
      className="vq-member-stack"
      data-testid="member-stack"
      aria-label={known ? `${T.members} ${ids.length}` : T.members}
      onClick={() => togglePanel("members", channel.id)}
    >
      {ids.slice(0, 3).map((id) => (
        <span key={id} className="vq-avatar" aria-hidden="true">
          {Array.from(members[id]!.user.display_name)[0] ?? "?"}
        </span>
      ))}
      {known && <span>{ids.length}</span>}
      {/* no faces to show yet: the people sign keeps the button from reading as an empty box */}
      {ids.length === 0 && !known && <Icon name="people" />}
    </button>
  );
}

function Header({ channel, title }: { channel: Channel; title: string }) {
  const mark = channel.kind === "dm" ? "@" : channel.is_private ? <Icon name="lock" /> : "#";
  const other = channel.kind === "dm" ? channel.recipients?.[0] : undefined;
  const members = useStore(workspace, (s) => s.members);
  const unit = useStore(workspace, (s) => s.orgUnits.find((u) => u.id === channel.org_unit_id)?.name);
  const [error, setError] = useState<string | null>(null);
  const { items, actions, dialog } = useChannelActions(channel, setError);
  const person = other ? members[other.id] : undefined;
  const topic = other ? (person?.profile.title ?? "") : (channel.topic ?? "");
  return (
    <header className="vq-channel-header" data-testid="channel-header">
      <h2>
        {other ? (
          // a direct message goes by the other person: their face, presence and status open their profile
          <button type="button" className="vq-channel-title" onClick={() => openProfile(other.id)}>
            <span
              className="vq-avatar"
              aria-hidden="true"
              data-presence={person ? (presenceOf(person, env.now()) ?? "bot") : "offline"}
            >
              {Array.from(title)[0] ?? "?"}
            </span>
            {title}
            {person?.profile.status?.emoji && <span className="vq-status-emoji">{person.profile.status.emoji}</span>}
          </button>
        ) : (
          <button type="button" className="vq-channel-title" onClick={actions.details}>
            <span aria-hidden="true">{mark}</span>
            {title}
          </button>
        )}
        {unit && <span className="vq-tag">{CH.unitTag(unit)}</span>}
        {channel.membership?.starred && (
          <span title={CH.starred}>
            <Icon name="star" filled />
          </span>
        )}
        {channel.membership?.muted && (
          <span title={CH.notifyOff}>
            <Icon name="muted" />
          </span>
        )}
      </h2>
      {topic && <p className="vq-topic">{topic}</p>}
      <MemberStack channel={channel} />
      <MenuButton items={items} label={T.more} className="vq-channel-menu" testId="channel-menu" />
      <ErrorLine text={error} />
      {dialog}
    </header>
  );
}

/** The bar of a multiple selection: how many are picked, hiding them for oneself, and leaving it. */
function SelectionBar({ channel }: { channel: Channel }) {
  const ids = useStore(selection, (s) => (s.channelId === channel.id ? s.ids : null));
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => () => clearSelection(), [channel.id]);
  if (!ids) return null;
  const hide = () => {
    setBusy(true);
    hideMessages(channel.id, [...ids]).then(
      () => {
        setBusy(false);
        clearSelection();
      },
      (e: unknown) => {
        setBusy(false);
        setError(errorText(e));
      },
    );
  };
  return (
    <div className="vq-selection-bar" role="toolbar" aria-label={T.select}>
      <span>{T.selected(ids.size)}</span>
      <button type="button" className="danger" disabled={busy || ids.size === 0} onClick={hide}>
        {T.hideForMe}
      </button>
      <button type="button" className="secondary" onClick={clearSelection}>
        {T.cancel}
      </button>
      <ErrorLine text={error} />
    </div>
  );
}

/**
 * In place of the composer for a text channel the user has not joined: the way back to the
 * directory and joining, after which the composer shows.
 */
function PreviewBar({ channel }: { channel: Channel }) {
  const { busy, error, run } = useJoin();
  return (
    <div className="vq-preview-note">
      <p>{T.previewing(channel.name)}</p>
      {channel.kind === "text" && (
        <div className="vq-dialog-actions">
          <button type="button" className="secondary" onClick={() => openView("browse")}>
            {T.toBrowse}
          </button>
          <button type="button" disabled={busy === channel.id} onClick={() => run(channel)}>
            {T.joinChannel}
          </button>
        </div>
      )}
      <ErrorLine text={error} />
    </div>
  );
}

/** The open conversation: its header, messages, typing line and composer. */
export function ConversationView() {
  const channel = useStore(workspace, (s) => (s.activeId ? s.channels[s.activeId] : undefined));
  const me = useStore(workspace, (s) => s.me);
  if (!channel) return <p className="vq-empty-view">{T.noChannel}</p>;
  const title = channelTitle(channel, me?.user.id ?? null, me?.user ?? null);
  return (
    <section className="vq-conversation" aria-label={title}>
      <Room key={channel.id} channel={channel} title={title} />
    </section>
  );
}

/**
 * One conversation's header, messages, typing line and composer; mounted afresh for each
 * channel, so no list, draft, selection or error of the previous one stays in the page.
 */
function Room({ channel, title }: { channel: Channel; title: string }) {
  return (
    <>
      <Header channel={channel} title={title} />
      <MessageList channel={channel} />
      <TypingLine channelId={channel.id} />
      <SelectionBar channel={channel} />
      {channel.membership ? <Composer channel={channel} title={title} /> : <PreviewBar channel={channel} />}
    </>
  );
}
