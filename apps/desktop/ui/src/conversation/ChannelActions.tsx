// The channel menu's actions with their dialogs, shared by the header menu and the details panel.
import { useState, type ReactNode } from "react";
import { errorText } from "../contract/errors";
import type { Channel, Uuid } from "../model/types";
import { useStore } from "../store/store";
import { forSession, invokeAndApply, isUnread, togglePanel, workspace } from "../store/workspace";
import { Dialog } from "../ui/Dialog";
import { ErrorLine } from "../ui/ErrorLine";
import { type MenuItem } from "../ui/Menu";
import { archiveChannel, folderStore } from "../store/folders";
import { PersonPicker } from "../ui/PersonPicker";
import {
  deleteChannel,
  inviteAll,
  leaveChannel,
  leaveDm,
  markChannelRead,
  moveToNewSection,
  moveToSection,
  setMembership,
} from "../data/channels";
import { channelMenuItems, type ChannelAction } from "./channelMenu";
import { rankOf } from "../store/ranks";
import { CH } from "./texts";
import { Slot } from "../store/slots";
import { INVITE, PICKER } from "../ui/texts";
import { ConfirmFooter } from "../ui/Button";

type Open = "section" | "invite" | "settings" | "category" | "delete" | null;

/** Runs a request, keeping its failure for the dialog; closes the dialog on success. */
function useRun(onDone: () => void): [string | null, boolean, (p: () => Promise<unknown>) => void] {
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const run = (p: () => Promise<unknown>) => {
    setBusy(true);
    p().then(
      () => {
        setBusy(false);
        onDone();
      },
      (e: unknown) => {
        setBusy(false);
        setError(errorText(e));
      },
    );
  };
  return [error, busy, run];
}

function SectionDialog({ channel, onClose }: { channel: Channel; onClose: () => void }) {
  const sections = useStore(workspace, (s) => s.sections);
  const [name, setName] = useState("");
  const [error, busy, run] = useRun(onClose);
  const current = channel.membership?.section_id ?? null;
  return (
    <Dialog title={CH.toSection} onClose={onClose}>
      <h2>{CH.toSection}</h2>
      <div className="vq-choices">
        <button
          type="button"
          disabled={busy || current === null}
          onClick={() => run(() => moveToSection(channel.id, null))}
        >
          {CH.defaultPlace}
        </button>
        {sections.map((s) => (
          <button
            key={s.id}
            type="button"
            disabled={busy || current === s.id}
            onClick={() => run(() => moveToSection(channel.id, s.id))}
          >
            {s.name}
          </button>
        ))}
      </div>
      <label>
        {CH.newSection}
        <input value={name} maxLength={50} placeholder={CH.sectionName} onChange={(e) => setName(e.target.value)} />
      </label>
      <ErrorLine text={error} />
      <ConfirmFooter
        action={CH.add}
        onConfirm={() => run(() => moveToNewSection(channel.id, name.trim()))}
        onCancel={onClose}
        busy={busy}
        ready={name.trim() !== ""}
      />
    </Dialog>
  );
}

function InviteDialog({ channel, onClose }: { channel: Channel; onClose: () => void }) {
  const joined = useStore(workspace, (s) => s.channelMembers[channel.id]);
  const [chosen, setChosen] = useState<Set<Uuid>>(new Set());
  const [error, busy, run] = useRun(onClose);
  const title = INVITE.title(channel.name);
  // people already in the channel are not invited again
  const invite = () => {
    const have = new Set(joined ?? []);
    return [...chosen].filter((id) => !have.has(id));
  };
  return (
    <Dialog title={title} onClose={onClose}>
      <h2>{title}</h2>
      {channel.is_private && <p className="vq-hint">{INVITE.privateNote}</p>}
      <PersonPicker legend={PICKER.add} chosen={chosen} onChange={setChosen} />
      <ErrorLine text={error} />
      <ConfirmFooter
        action={INVITE.add}
        onConfirm={() => run(() => forSession(inviteAll(channel.id, invite())))}
        onCancel={onClose}
        busy={busy}
        ready={chosen.size > 0}
      />
    </Dialog>
  );
}

function CategoryDialog({ channel, onClose }: { channel: Channel; onClose: () => void }) {
  const categories = useStore(workspace, (s) => s.categories);
  const [picked, setPicked] = useState<string>(channel.category_id ?? "");
  const [sync, setSync] = useState(true);
  const [error, busy, run] = useRun(onClose);
  const title = CH.moveCategoryTitle(channel.name);
  const into = picked !== "" && picked !== (channel.category_id ?? "");
  const move = () => {
    const req: Record<string, string | boolean | null> = {};
    if (picked !== (channel.category_id ?? "")) req.category_id = picked === "" ? null : picked;
    if (into && !channel.is_private) req.sync_permissions = sync;
    return invokeAndApply("update_channel", { channelId: channel.id, req });
  };
  return (
    <Dialog title={title} onClose={onClose}>
      <h2>{title}</h2>
      <label>
        {CH.category}
        <select value={picked} onChange={(e) => setPicked(e.target.value)}>
          <option value="">{CH.noCategory}</option>
          {categories.map((c) => (
            <option key={c.id} value={c.id}>
              {c.name}
            </option>
          ))}
        </select>
      </label>
      {into && !channel.is_private && (
        <>
          <label>
            <input type="checkbox" checked={sync} onChange={(e) => setSync(e.target.checked)} />
            {CH.syncCategory}
          </label>
          {!sync && <p className="vq-hint">{CH.syncOff}</p>}
        </>
      )}
      {into && channel.is_private && <p className="vq-hint">{CH.privateCategory}</p>}
      {picked === "" && channel.category_id && <p className="vq-hint">{CH.leaveCategory}</p>}
      <ErrorLine text={error} />
      <ConfirmFooter
        action={CH.move}
        onConfirm={() => run(move)}
        onCancel={onClose}
        busy={busy}
        ready={picked !== (channel.category_id ?? "")}
      />
    </Dialog>
  );
}

function DeleteChannelDialog({ channel, onClose }: { channel: Channel; onClose: () => void }) {
  const [error, busy, run] = useRun(onClose);
  return (
    <Dialog title={CH.deleteChannel} onClose={onClose}>
      <h2>{CH.deleteChannel}</h2>
      <p>{CH.deleteAsk(channel.name)}</p>
      <p className="vq-hint">{CH.deleteWarn}</p>
      <ErrorLine text={error} />
      <ConfirmFooter
        action={busy ? CH.deleting : CH.deleteChannel}
        onConfirm={() => run(() => deleteChannel(channel.id))}
        onCancel={onClose}
        busy={busy}
      />
    </Dialog>
  );
}

/**
 * The channel menu's items for a channel, and the dialog one of them opened (render it
 * beside the menu). Failures of the items that run at once go to `onError`.
 */
export function useChannelActions(
  channel: Channel,
  onError: (text: string | null) => void,
): {
  items: (MenuItem & { key: ChannelAction; run: () => void })[];
  actions: Record<ChannelAction, () => void>;
  dialog: ReactNode;
} {
  const [open, setOpen] = useState<Open>(null);
  const rank = useStore(workspace, (s) =>
    rankOf(
      { meId: s.me?.user.id ?? null, members: s.members, roles: s.roles, channelMod: s.channelMod },
      channel,
      s.me?.user.id,
    ),
  );
  const unread = useStore(workspace, (s) => isUnread(s.reads[channel.id]));
  const hasCategories = useStore(workspace, (s) => s.categories.length > 0);
  const archived = useStore(folderStore, (s) => !!s.usage[channel.id]?.archived);
  const attempt = (p: Promise<unknown>) =>
    void p.then(
      () => onError(null),
      (e: unknown) => onError(errorText(e)),
    );
  const m = channel.membership;
  const actions: Record<ChannelAction, () => void> = {
    details: () => togglePanel("details", channel.id),
    star: () => attempt(setMembership(channel.id, { starred: !m?.starred })),
    mute: () => attempt(setMembership(channel.id, { muted: !m?.muted })),
    archive: () => archiveChannel(channel.id, !archived),
    section: () => setOpen("section"),
    read: () => attempt(markChannelRead(channel.id)),
    invite: () => setOpen("invite"),
    settings: () => setOpen("settings"),
    leave: () => attempt(leaveChannel(channel.id)),
    leaveDm: () => attempt(leaveDm(channel.id)),
    category: () => setOpen("category"),
    delete: () => setOpen("delete"),
  };
  const items = channelMenuItems({ channel, unread, archived, rank, hasCategories }).map(({ action, label }) => ({
    key: action,
    label,
    run: actions[action],
  }));
  const close = () => setOpen(null);
  const dialog =
    open === "section" ? (
      <SectionDialog channel={channel} onClose={close} />
    ) : open === "invite" ? (
      <InviteDialog channel={channel} onClose={close} />
    ) : open === "category" ? (
      <CategoryDialog channel={channel} onClose={close} />
    ) : open === "delete" ? (
      <DeleteChannelDialog channel={channel} onClose={close} />
    ) : open === "settings" ? (
      <Slot name="channelSettings" props={{ channelId: channel.id, onClose: close }} />
    ) : null;
  return { items, actions, dialog };
}
