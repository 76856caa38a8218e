import { useState } from "react";
import { errorText } from "../contract/errors";
import { registerOutgoing, removeOutgoing, showOutgoing, testOutgoing, useOutgoing } from "../data/integrations";
import { formProblem, NAME_MAX, readHook, URL_MAX, type OutgoingHook } from "./outgoing";
import { OUTGOING as T } from "./texts";

// The outgoing tab: the channel's messages pushed to an HTTPS address. The signing secret of a
// new registration lives only in this component's state and is shown once.

const readHooks = (records: unknown[]) => records.flatMap((r) => readHook(r)?.hook ?? []);

const shortTime = (iso: string) => iso.replace("T", " ").slice(0, 16);

function HookRow({ channelId, hook, onGone }: { channelId: string; hook: OutgoingHook; onGone: () => void }) {
  const [test, setTest] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  return (
    <li aria-label={hook.name}>
      <b>{hook.name}</b> <span>{T.registered(hook.origin, hook.created_at.slice(0, 10))}</span>
      <p>{hook.last_sent_at ? T.lastSent(shortTime(hook.last_sent_at), hook.last_result ?? "") : T.neverSent}</p>
      <button
        type="button"
        title={T.testHint}
        onClick={() => {
          setTest(null);
          testOutgoing(channelId, hook.id)
            .then((a) => setTest(T.testResult(a?.result ?? T.testSent)))
            .catch((e: unknown) => setTest(T.testResult(errorText(e))));
        }}
      >
        {T.test}
      </button>
      {!asking && (
        <button type="button" onClick={() => setAsking(true)}>
          {T.remove}
        </button>
      )}
      {asking && (
        <button
          type="button"
          onClick={() => {
            setError(null);
            removeOutgoing(channelId, hook.id)
              .then(onGone)
              .catch((e: unknown) => setError(errorText(e)));
          }}
        >
          {T.confirmRemove}
        </button>
      )}
      {test && <p role="status">{test}</p>}
      {error && <p role="alert">{error}</p>}
    </li>
  );
}

export function OutgoingWebhooks({ channelId }: { channelId: string }) {
  const { data: list, error: loadError, reload: load } = useOutgoing(channelId, readHooks);
  const setList = (change: (l: OutgoingHook[]) => OutgoingHook[]) => showOutgoing(channelId, change);
  const [name, setName] = useState("");
  const [url, setUrl] = useState("");
  const [consent, setConsent] = useState(false);
  const [busy, setBusy] = useState(false);
  const [secret, setSecret] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);

  const problem = formProblem(name, url, consent);
  const start = () => {
    setBusy(true);
    setNote(null);
    registerOutgoing(channelId, name.trim(), url.trim())
      .then((answer) => {
        const read = readHook(answer);
        if (read) setList((l) => [...l.filter((h) => h.id !== read.hook.id), read.hook]);
        setSecret(read?.secret ?? null);
        setName("");
        setUrl("");
        setConsent(false);
      })
      .catch((e: unknown) => setNote(errorText(e)))
      .finally(() => setBusy(false));
  };

  return (
    <section aria-label={T.title}>
      <h3>{T.title}</h3>
      <p>{T.intro}</p>
      <label>
        {T.name}
        <input
          maxLength={NAME_MAX}
          placeholder={T.namePlaceholder}
          value={name}
          onChange={(e) => setName(e.currentTarget.value)}
        />
      </label>
      <label>
        {T.url}
        <input
          type="url"
          maxLength={URL_MAX}
          value={url}
          onChange={(e) => {
            setUrl(e.currentTarget.value);
            setConsent(false);
          }}
        />
      </label>
      <label>
        <input type="checkbox" checked={consent} onChange={(e) => setConsent(e.currentTarget.checked)} />
        {T.consent}
      </label>
      <p className="qm-hint">{T.announced}</p>
      <button type="button" disabled={busy || problem !== null} title={problem ?? undefined} onClick={start}>
        {T.start}
      </button>
      {secret && (
        <div className="qm-secret" data-testid="outgoing-secret">
          <p>{T.secretOnce}</p>
          <input readOnly aria-label={T.secretLabel} value={secret} onFocus={(e) => e.currentTarget.select()} />
        </div>
      )}
      {(note ?? loadError) && <p role="alert">{note ?? loadError}</p>}
      <h4>
        {T.listTitle}{" "}
        <button type="button" onClick={load}>
          {T.refresh}
        </button>
      </h4>
      {list?.length === 0 && <p className="qm-empty">{T.none}</p>}
      <ul className="qm-list">
        {list?.map((h) => (
          <HookRow
            key={h.id}
            channelId={channelId}
            hook={h}
            onGone={() => setList((l) => l.filter((x) => x.id !== h.id))}
          />
        ))}
      </ul>
    </section>
  );
}
