import { useEffect, useState } from "react";
import { commands } from "../contract/commands";
import { useStore } from "../store/store";
import { invokeAndApply, myPermissions, workspace } from "../store/workspace";
import { has } from "../model/permissions";
import type { PermissionOverwrite, Uuid } from "../model/types";
import { errorText } from "../store/nav";
import { Slot } from "../store/slots";
import { OverwriteEditor } from "./OverwriteEditor";
import { wireBits, type Bits } from "./overwrites";
import { SETTINGS as T } from "./texts";
import "./channels.css";
import { IncomingWebhooks } from "./IncomingWebhooks";
import { OutgoingWebhooks } from "./OutgoingWebhooks";
import { tabsFor, type Tab } from "../store/settingsTabs";
import { Integrations } from "./Integrations";
import { INTEGRATIONS, OVERWRITES } from "./texts";
import { sameOverwrites } from "./targets";
import { deleteChannel, useCategoryOverwrites } from "../data/channels";
import { Dialog } from "../ui/Dialog";

const TAB_LABELS: Record<Tab, string> = {
  general: T.general,
  admission: T.admission,
  permissions: T.permissions,
  integrations: INTEGRATIONS.tab,
  webhooks: T.webhooks,
};

function General({ channelId }: { channelId: string }) {
  const ch = useStore(workspace, (s) => s.channels[channelId]);
  const perms = useStore(workspace, (s) => myPermissions(s));
  const [name, setName] = useState(ch?.name ?? "");
  const [topic, setTopic] = useState(ch?.topic ?? "");
  const [note, setNote] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  return (
    <div role="tabpanel" aria-label={T.general}>
      <label>
        {T.name}
        <input value={name} onChange={(e) => setName(e.currentTarget.value)} />
      </label>
      {ch?.kind === "text" && (
        <label>
          {T.topic}
          <input placeholder={T.topicPlaceholder} value={topic} onChange={(e) => setTopic(e.currentTarget.value)} />
        </label>
      )}
      <button
        type="button"
        disabled={busy || !name.trim()}
        onClick={() => {
          setBusy(true);
          const req: Record<string, unknown> = { name: name.trim() };
          if (ch?.kind === "text") req.topic = topic.trim();
          invokeAndApply("update_channel", { channelId, req })
            .then(() => setNote(T.saved))
            .catch((e: unknown) => setNote(errorText(e)))
            .finally(() => setBusy(false));
        }}
      >
        {T.save}
      </button>
      {note && <p role="status">{note}</p>}
      {ch && !ch.org_unit_id && <Privacy channelId={channelId} />}
      {ch && has(perms, "MANAGE_CHANNELS") && <DeleteChannel channelId={channelId} name={ch.name} />}
    </div>
  );
}

/** An action that first explains itself: the button, then the texts with cancel and confirm. */
function Confirmed(props: {
  open: string;
  title: string;
  texts: string[];
  busyText: string;
  run: () => Promise<unknown>;
}) {
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  return (
    <>
      {!asking && (
        <button type="button" onClick={() => setAsking(true)}>
          {props.open}
        </button>
      )}
      {asking && (
        <div role="alertdialog" aria-label={props.title}>
          {props.texts.map((t) => (
            <p key={t}>{t}</p>
          ))}
          <button type="button" disabled={busy} onClick={() => setAsking(false)}>
            {T.cancel}
          </button>
          <button
            type="button"
            disabled={busy}
            onClick={() => {
              setBusy(true);
              setError(null);
              props
                .run()
                .then(() => setAsking(false))
                .catch((e: unknown) => setError(errorText(e)))
                .finally(() => setBusy(false));
            }}
          >
            {busy ? props.busyText : props.title}
          </button>
        </div>
      )}
      {error && <p role="alert">{error}</p>}
    </>
  );
}

function Privacy({ channelId }: { channelId: string }) {
  const ch = useStore(workspace, (s) => s.channels[channelId]);
  const perms = useStore(workspace, (s) => myPermissions(s));
  if (!ch) return null;
  const voice = ch.kind === "voice";
  const may = ch.is_private
    ? has(perms, "CREATE_CHANNELS")
    : has(perms, voice ? "CREATE_PRIVATE_VOICE" : "CREATE_PRIVATE_CHANNELS");
  return (
    <section>
      <h3>{ch.is_private ? T.privateTitle : T.publicTitle}</h3>
      <p className="qm-hint">{ch.is_private ? T.privateHint : T.publicHint}</p>
      {may && (
        <Confirmed
          key={String(ch.is_private)}
          open={ch.is_private ? T.toPublic : T.toPrivate}
          title={ch.is_private ? T.confirmPublic : T.confirmPrivate}
          texts={[ch.is_private ? T.toPublicText : voice ? T.toPrivateVoice : T.toPrivateText]}
          busyText={T.switching}
          run={() => invokeAndApply("update_channel", { channelId, req: { is_private: !ch.is_private } })}
        />
      )}
    </section>
  );
}

function DeleteChannel({ channelId, name }: { channelId: string; name: string }) {
  return (
    <section>
      <Confirmed
        open={T.deleteChannel}
        title={T.deleteChannel}
        texts={[T.deleteAsk(name), T.deleteWarn]}
        busyText={T.deleting}
        run={() => deleteChannel(channelId)}
      />
    </section>
  );
}

function Permissions({ channelId }: { channelId: string }) {
  const categoryId = useStore(workspace, (s) => s.channels[channelId]?.category_id ?? null);
  const { data: categoryOverwrites, error: categoryError } = useCategoryOverwrites(categoryId);
  const [overwrites, setOverwrites] = useState<PermissionOverwrite[] | null>(null);
  const [note, setNote] = useState<string | null>(null);

  useEffect(() => {
    commands
      .list_overwrites({ channelId })
      .then(setOverwrites)
      .catch((e: unknown) => setNote(errorText(e)));
  }, [channelId]);

  const save = async (kind: PermissionOverwrite["kind"], targetId: Uuid, bits: Bits) => {
    const wire = wireBits(bits);
    if (wire.allow === 0 && wire.deny === 0) {
      await commands.delete_overwrite({ channelId, kind, targetId });
      return null;
    }
    await commands.set_overwrite({ channelId, kind, targetId, ...wire });
    return { kind, target_id: targetId, ...wire };
  };

  return (
    <div role="tabpanel" aria-label={T.permissions}>
      <OverwriteEditor overwrites={overwrites} onChange={setOverwrites} save={save} />
      {overwrites && categoryOverwrites && !sameOverwrites(overwrites, categoryOverwrites) && (
        <button
          type="button"
          onClick={() => {
            invokeAndApply("update_channel", { channelId, req: { sync_permissions: true } })
              .then(() => {
                setOverwrites(categoryOverwrites);
                setNote(T.saved);
              })
              .catch((e: unknown) => setNote(errorText(e)));
          }}
        >
          {OVERWRITES.syncCategory}
        </button>
      )}
      {(note ?? categoryError) && <p role="status">{note ?? categoryError}</p>}
    </div>
  );
}

function Webhooks({ channelId }: { channelId: string }) {
  return (
    <div role="tabpanel" aria-label={T.webhooks}>
      <IncomingWebhooks channelId={channelId} />
      <OutgoingWebhooks channelId={channelId} />
    </div>
  );
}

export function ChannelSettings({ channelId, onClose }: { channelId: string; onClose: () => void }) {
  const ch = useStore(workspace, (s) => s.channels[channelId]);
  const [picked, setTab] = useState<Tab>("general");
  // joined into one text so that the store hands out an equal value while the rights stay
  const shown = useStore(workspace, (s) => tabsFor(s, s.channels[channelId]).join(" "));
  const tabs = shown ? (shown.split(" ") as Tab[]) : [];
  if (!ch) return null;
  // a tab whose right was taken away while it was open falls back to the first one left
  const tab = tabs.includes(picked) ? picked : tabs[0];
  return (
    <Dialog form title={T.title(ch.name)} onClose={onClose}>
      <div className="qw-tabs" role="tablist">
        {tabs.map((k) => (
          <button key={k} type="button" role="tab" aria-selected={tab === k} onClick={() => setTab(k)}>
            {TAB_LABELS[k]}
          </button>
        ))}
      </div>
      {tab === "general" && <General channelId={channelId} />}
      {tab === "admission" && (
        <div role="tabpanel" className="qm-admission-tab" aria-label={T.admission}>
          <Slot name="admissionSettings" props={{ channelId, onClose: () => setTab("general") }} />
        </div>
      )}
      {tab === "permissions" && <Permissions channelId={channelId} />}
      {tab === "integrations" && <Integrations channelId={channelId} />}
      {tab === "webhooks" && <Webhooks channelId={channelId} />}
    </Dialog>
  );
}
