// The details panel of a conversation: for a channel its toggles, description, managers,
// visibility and notification notes and the rest of the channel menu; for a direct message
// the other person's profile.
import { useState } from "react";
import { releaseManager } from "../data/conversation";
import { errorText } from "../contract/errors";
import { has } from "../model/permissions";
import type { Channel, Uuid } from "../model/types";
import { useStore } from "../store/store";
import { invokeAndApply, permissionsIn, togglePanel, workspace } from "../store/workspace";
import { ErrorLine } from "../ui/ErrorLine";
import { channelTitle } from "../model/channels";
import { useChannelActions } from "./ChannelActions";
import { participants } from "./members";
import { PanelFrame } from "./PanelFrame";
import { rankOf } from "../store/ranks";
import { CH, T } from "./texts";
import { Slot } from "../store/slots";
import "./details.css";

// the toggles at the top stand for these menu items; the others follow as buttons
const TOGGLES = new Set(["details", "star", "mute"]);

function Description({ channel, editable }: { channel: Channel; editable: boolean }) {
  const [draft, setDraft] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const save = (topic: string) =>
    invokeAndApply("update_channel", { channelId: channel.id, req: { topic } }).then(
      () => setDraft(null),
      (e: unknown) => setError(errorText(e)),
    );
  return (
    <section aria-label={CH.description}>
      <h3>
        {CH.description}
        {editable && draft === null && (
          <button type="button" className="secondary" onClick={() => setDraft(channel.topic ?? "")}>
            {CH.edit}
          </button>
        )}
      </h3>
      {draft === null ? (
        <p>{channel.topic || CH.noDescription}</p>
      ) : (
        <>
          <textarea
            value={draft}
            aria-label={CH.description}
            maxLength={CH.descriptionMax}
            onChange={(e) => setDraft(e.target.value)}
          />
          <ErrorLine text={error} />
          <div className="vq-dialog-actions">
            <button type="button" className="secondary" onClick={() => setDraft(null)}>
              {T.cancel}
            </button>
            <button type="button" onClick={() => void save(draft)}>
              {CH.save}
            </button>
          </div>
        </>
      )}
    </section>
  );
}

function Managers({ channel }: { channel: Channel }) {
  const record = useStore(workspace, (s) => s.channelMod[channel.id]) as
    { owner_id?: unknown; moderators?: unknown } | undefined;
  const members = useStore(workspace, (s) => s.members);
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const [error, setError] = useState<string | null>(null);
  const owner = typeof record?.owner_id === "string" ? record.owner_id : null;
  const mods = Array.isArray(record?.moderators)
    ? (record.moderators as unknown[]).filter((x) => typeof x === "string")
    : [];
  const rows: [Uuid, string][] = [
    ...(owner ? ([[owner, CH.owner]] as [Uuid, string][]) : []),
    ...mods.filter((id) => id !== owner).map((id): [Uuid, string] => [id, CH.moderator]),
  ];
  const mayRelease = has(permissionsIn(channel), "MANAGE_CHANNELS") || (!!meId && meId === owner);
  // appointing needs the owner's rank or more (voice rooms follow the same rule)
  const mayAppoint = useStore(
    workspace,
    (s) => rankOf({ meId, members: s.members, roles: s.roles, channelMod: s.channelMod }, channel, meId) >= 2,
  );
  return (
    <section aria-label={CH.managers}>
      <h3>{CH.managers}</h3>
      {rows.length === 0 ? (
        <p className="vq-hint">{CH.noManagers}</p>
      ) : (
        <ul>
          {rows.map(([id, badge]) => (
            <li key={id}>
              <span>{members[id]?.user.display_name ?? T.unknown}</span> <span className="vq-tag">{badge}</span>
              {mayRelease && badge === CH.moderator && (
                <button
                  type="button"
                  className="secondary"
                  onClick={() =>
                    void releaseManager(channel.id, id).then(
                      () => setError(null),
                      (e: unknown) => setError(errorText(e)),
                    )
                  }
                >
                  {CH.release}
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
      {mayAppoint && (
        <button type="button" className="secondary" onClick={() => togglePanel("members", channel.id)}>
          {CH.appoint}
        </button>
      )}
      <ErrorLine text={error} />
      <p className="vq-hint">{CH.managerNote(channel.kind === "voice", mayAppoint)}</p>
    </section>
  );
}

function ChannelDetails({ channel }: { channel: Channel }) {
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const loaded = useStore(workspace, (s) => s.channelMembers[channel.id]);
  const members = useStore(workspace, (s) => s.members);
  const rank = useStore(workspace, (s) =>
    rankOf({ meId, members: s.members, roles: s.roles, channelMod: s.channelMod }, channel, meId),
  );
  const [error, setError] = useState<string | null>(null);
  const { items, actions, dialog } = useChannelActions(channel, setError);
  const count = participants(channel, loaded, meId).filter((id) => members[id] && !members[id].is_disabled).length;
  const m = channel.membership;
  const title = channel.is_private ? channel.name : `# ${channel.name}`;
  return (
    <PanelFrame
      name="details"
      title={title}
      icon={channel.is_private ? "lock" : undefined}
      subtitle={channel.topic ?? ""}
    >
      <div className="vq-panel-body vq-details">
        {m && (
          <div className="vq-details-toggles">
            <button type="button" aria-pressed={!!m.starred} onClick={actions.star}>
              {m.starred ? CH.starred : CH.favourite}
            </button>
            <button type="button" aria-pressed={!m.muted} onClick={actions.mute}>
              {m.muted ? CH.notifyOff : CH.notifyOn}
            </button>
            <button type="button" onClick={() => togglePanel("members", channel.id)}>
              {CH.memberCount(count)}
            </button>
          </div>
        )}
        <ErrorLine text={error} />
        <Description channel={channel} editable={rank > 0} />
        <Managers channel={channel} />
        <section aria-label={CH.scope}>
          <h3>{CH.scope}</h3>
          <p>{channel.is_private ? CH.scopePrivate : CH.scopePublic}</p>
        </section>
        {m && (
          <section aria-label={CH.notify}>
            <h3>{CH.notify}</h3>
            <p>{m.muted ? CH.notifyMutedNote : CH.notifyOnNote}</p>
          </section>
        )}
        <div className="vq-details-actions">
          {items
            .filter((i) => !TOGGLES.has(i.key))
            .map((i) => (
              <button key={i.key} type="button" className="secondary" onClick={i.run}>
                {i.label}
              </button>
            ))}
        </div>
        {dialog}
      </div>
    </PanelFrame>
  );
}

/** A direct message's details are the other person's profile; one no longer known keeps his name. */
function DmDetails({ channel }: { channel: Channel }) {
  const me = useStore(workspace, (s) => s.me);
  const other = channel.recipients?.find((u) => u.id !== me?.user.id) ?? channel.recipients?.[0];
  const person = useStore(workspace, (s) => (other ? s.members[other.id] : undefined));
  const title = channelTitle(channel, me?.user.id ?? null, me?.user ?? null);
  return (
    <PanelFrame name="details" title={CH.dmInfo} subtitle={title}>
      <div className="vq-panel-body vq-details qm-profile">
        {person ? (
          <Slot name="profileBody" props={{ m: person }} />
        ) : (
          <>
            <h3>{other?.display_name ?? title}</h3>
            {other && <p className="vq-hint">@{other.username}</p>}
          </>
        )}
      </div>
    </PanelFrame>
  );
}

export function DetailsPanel({ channel }: { channel: Channel }) {
  return channel.kind === "dm" ? <DmDetails channel={channel} /> : <ChannelDetails channel={channel} />;
}
