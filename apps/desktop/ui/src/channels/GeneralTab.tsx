// The settings' general tab: the channel's name and topic, whether it is private, and deleting
// it; the last two each explain themselves before they act.
import { useState } from "react";
import { deleteChannel } from "../data/channels";
import { has } from "../model/permissions";
import { errorText } from "../store/nav";
import { useStore } from "../store/store";
import { invokeAndApply, myPermissions, workspace } from "../store/workspace";
import { SETTINGS as T } from "./texts";

export function GeneralTab({ channelId }: { channelId: string }) {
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
