import { useEffect, useMemo, useState } from "react";
import { commands } from "../contract/commands";
import { useStore } from "../store/store";
import { applyEvent, invokeAndApply, myPermissions, workspace } from "../store/workspace";
import { has, PERMISSIONS } from "../model/permissions";
import type { PermissionOverwrite, Webhook } from "../model/types";
import { AdmissionDialog } from "../voice/Admission";
import { moderates } from "../voice/admission";
import { errorText } from "../work/nav";
import { bitsOf, choiceOf, wireBits, withChoice, type Bits, type Choice } from "./overwrites";
import { SETTINGS as T } from "./texts";
import "./channels.css";
import { OutgoingWebhooks } from "./OutgoingWebhooks";
import { Integrations } from "./Integrations";
import { INTEGRATIONS, OVERWRITES } from "./texts";
import { parseTarget, sameOverwrites, targetKey } from "./targets";
import { api, path } from "../contract/api";

type Tab = "general" | "admission" | "permissions" | "integrations" | "webhooks";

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
        run={() =>
          commands
            .delete_channel({ channelId })
            .then(() => applyEvent({ t: "channel_remove", d: { channel_id: channelId } }))
        }
      />
    </section>
  );
}

const CHOICES: [Choice, string][] = [
  ["deny", T.deny],
  ["inherit", T.inherit],
  ["allow", T.allow],
];

function Permissions({ channelId }: { channelId: string }) {
  const roles = useStore(workspace, (s) => s.roles);
  const members = useStore(workspace, (s) => s.members);
  const categoryId = useStore(workspace, (s) => s.channels[channelId]?.category_id ?? null);
  const sorted = useMemo(() => Object.values(roles).sort((a, b) => b.position - a.position), [roles]);
  const people = useMemo(
    () => Object.values(members).sort((a, b) => a.user.display_name.localeCompare(b.user.display_name, "ko")),
    [members],
  );
  const firstRole = sorted.find((r) => r.is_default)?.id ?? sorted[0]?.id;
  const [targetChoice, setTarget] = useState(firstRole ? targetKey("role", firstRole) : "");
  const picked = parseTarget(targetChoice);
  const kind = picked?.kind ?? "role";
  const target = picked?.id ?? "";
  const [categoryOverwrites, setCategoryOverwrites] = useState<PermissionOverwrite[] | null>(null);
  const [overwrites, setOverwrites] = useState<PermissionOverwrite[] | null>(null);
  const [bits, setBits] = useState<Bits>({ allow: 0n, deny: 0n });
  const [note, setNote] = useState<string | null>(null);

  useEffect(() => {
    commands
      .list_overwrites({ channelId })
      .then(setOverwrites)
      .catch((e: unknown) => setNote(errorText(e)));
  }, [channelId]);
  useEffect(() => {
    setCategoryOverwrites(null);
    if (!categoryId) return;
    api<PermissionOverwrite[]>("GET", path`/categories/${categoryId}/overwrites`)
      .then(setCategoryOverwrites)
      .catch((e: unknown) => setNote(errorText(e)));
  }, [categoryId]);
  useEffect(() => {
    const o = overwrites?.find((x) => x.kind === kind && x.target_id === target);
    setBits(o ? bitsOf(o) : { allow: 0n, deny: 0n });
  }, [overwrites, kind, target]);

  const save = () => {
    const wire = wireBits(bits);
    const empty = wire.allow === 0 && wire.deny === 0;
    const run = empty
      ? commands.delete_overwrite({ channelId, kind, targetId: target })
      : commands.set_overwrite({ channelId, kind, targetId: target, ...wire });
    run
      .then(() => {
        setNote(T.saved);
        setOverwrites((list) => [
          ...(list ?? []).filter((x) => !(x.kind === kind && x.target_id === target)),
          ...(empty ? [] : [{ kind, target_id: target, ...wire }]),
        ]);
      })
      .catch((e: unknown) => setNote(errorText(e)));
  };

  return (
    <div role="tabpanel" aria-label={T.permissions}>
      <label>
        {OVERWRITES.target}
        <select value={targetChoice} onChange={(e) => setTarget(e.currentTarget.value)}>
          <optgroup label={T.target}>
            {sorted.map((r) => (
              <option key={r.id} value={targetKey("role", r.id)}>
                {r.name}
              </option>
            ))}
          </optgroup>
          <optgroup label={OVERWRITES.member}>
            {people.map((m) => (
              <option key={m.user.id} value={targetKey("user", m.user.id)}>
                {m.user.display_name}
              </option>
            ))}
          </optgroup>
        </select>
      </label>
      {PERMISSIONS.filter((p) => p.channel).map((p) => (
        <div key={p.name} role="radiogroup" aria-label={p.label} className="qm-toolbar">
          <span>{p.label}</span>
          {CHOICES.map(([c, label]) => (
            <label key={c}>
              <input
                type="radio"
                name={`perm-${p.name}`}
                aria-label={label}
                checked={choiceOf(bits, p.name) === c}
                onChange={() => setBits(withChoice(bits, p.name, c))}
              />
              {label}
            </label>
          ))}
        </div>
      ))}
      <button type="button" disabled={!target || overwrites === null} onClick={save}>
        {T.save}
      </button>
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
      {note && <p role="status">{note}</p>}
    </div>
  );
}

/** Incoming webhooks. A new address lives only in this component's state and is shown once. */
function Webhooks({ channelId }: { channelId: string }) {
  const [list, setList] = useState<Webhook[] | null>(null);
  const [name, setName] = useState("");
  const [fresh, setFresh] = useState<{ name: string; url: string } | null>(null);
  const [note, setNote] = useState<string | null>(null);
  useEffect(() => {
    commands
      .list_webhooks({ channelId })
      .then((l) => setList(l.map(({ url: _url, ...w }) => w)))
      .catch((e: unknown) => setNote(errorText(e)));
  }, [channelId]);
  return (
    <div role="tabpanel" aria-label={T.webhooks}>
      <h3>{T.incoming}</h3>
      <div className="qm-toolbar">
        <input
          aria-label={T.webhookName}
          placeholder={T.webhookName}
          value={name}
          onChange={(e) => setName(e.currentTarget.value)}
        />
        <button
          type="button"
          onClick={() => {
            commands
              .create_webhook({ channelId, name: name.trim() || T.webhookDefault })
              .then(({ url, ...w }) => {
                setList((l) => [...(l ?? []), w]);
                setFresh(url ? { name: w.name, url } : null);
                setName("");
              })
              .catch((e: unknown) => setNote(errorText(e)));
          }}
        >
          {T.createWebhook}
        </button>
      </div>
      {fresh && (
        <div className="qm-secret" data-testid="webhook-secret">
          <p>{T.shownOnce(fresh.name)}</p>
          <input readOnly value={fresh.url} onFocus={(e) => e.currentTarget.select()} />
          <pre>{`curl -X POST -H 'Content-Type: application/json' -d '{"text":"안녕하세요"}' '${fresh.url}'`}</pre>
        </div>
      )}
      {list?.length === 0 && <p className="qm-empty">{T.noWebhooks}</p>}
      <ul className="qm-list">
        {list?.map((w) => (
          <li key={w.id}>
            <b>{w.name}</b> {T.created(w.created_at.slice(0, 10))}
            {w.pending_url && T.pending}
            <button
              type="button"
              onClick={() => {
                commands
                  .delete_webhook({ webhookId: w.id })
                  .then(() => setList((l) => (l ?? []).filter((x) => x.id !== w.id)))
                  .catch((e: unknown) => setNote(errorText(e)));
              }}
            >
              {T.remove}
            </button>
          </li>
        ))}
      </ul>
      {note && <p role="status">{note}</p>}
      <OutgoingWebhooks channelId={channelId} />
    </div>
  );
}

export function ChannelSettings({ channelId, onClose }: { channelId: string; onClose: () => void }) {
  const ch = useStore(workspace, (s) => s.channels[channelId]);
  const [tab, setTab] = useState<Tab>("general");
  const moderator = useStore(workspace, (s) => moderates(s, s.channels[channelId]));
  if (!ch) return null;
  const tabs: [Tab, string][] = [
    ["general", T.general],
    ...(ch.kind === "voice" && moderator ? ([["admission", T.admission]] as [Tab, string][]) : []),
    ["permissions", T.permissions],
    ...(ch.kind === "text" ? ([["integrations", INTEGRATIONS.tab]] as [Tab, string][]) : []),
    ...(ch.kind === "text" ? ([["webhooks", T.webhooks]] as [Tab, string][]) : []),
  ];
  return (
    <div className="qm-modal" role="dialog" aria-label={T.title(ch.name)}>
      <h2>{T.title(ch.name)}</h2>
      <div role="tablist">
        {tabs.map(([k, label]) => (
          <button key={k} type="button" role="tab" aria-selected={tab === k} onClick={() => setTab(k)}>
            {label}
          </button>
        ))}
      </div>
      {tab === "general" && <General channelId={channelId} />}
      {tab === "admission" && (
        <div role="tabpanel" className="qm-admission-tab" aria-label={T.admission}>
          <AdmissionDialog channelId={channelId} onClose={() => setTab("general")} />
        </div>
      )}
      {tab === "permissions" && <Permissions channelId={channelId} />}
      {tab === "integrations" && <Integrations channelId={channelId} />}
      {tab === "webhooks" && <Webhooks channelId={channelId} />}
      <footer>
        <button type="button" onClick={onClose}>
          {T.close}
        </button>
      </footer>
    </div>
  );
}
