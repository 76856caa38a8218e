import { useState } from "react";
import {
  activateWebhook,
  createWebhook,
  deleteWebhook,
  showWebhooks,
  useWebhooks,
  webhooksChanged,
} from "../data/integrations";
import type { Webhook } from "../model/types";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { errorText } from "../store/nav";
import { listed, sampleCommand, type ListedWebhook } from "./incoming";
import { SETTINGS as T } from "./texts";

// The incoming tab: addresses outside systems post messages to. The list keeps no address: an
// address lives only in this component's state, from the answer that created or issued it, and
// is shown that once.

const listAll = (list: Webhook[]) => list.map(listed);

export function IncomingWebhooks({ channelId }: { channelId: string }) {
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const { data: list, error: loadError } = useWebhooks(channelId, listAll);
  const setList = (change: (l: ListedWebhook[]) => ListedWebhook[]) => showWebhooks(channelId, change);
  const [name, setName] = useState("");
  const [fresh, setFresh] = useState<{ name: string; url: string } | null>(null);
  const [note, setNote] = useState<string | null>(null);

  const show = (w: Webhook) => {
    const entry = listed(w);
    // a list that did not load is read again, so the webhook shows with the others
    if (!list) void webhooksChanged(channelId);
    setList((l) => (l.some((x) => x.id === w.id) ? l.map((x) => (x.id === w.id ? entry : x)) : [...l, entry]));
    setFresh(w.url ? { name: w.name, url: w.url } : null);
  };
  const fail = (e: unknown) => setNote(errorText(e));
  const shownNote = note ?? loadError;

  return (
    <section aria-label={T.incoming}>
      <h3>{T.incoming}</h3>
      <p>{T.incomingIntro}</p>
      <div className="qm-toolbar qm-webhook-create">
        <input
          aria-label={T.webhookName}
          placeholder={T.webhookName}
          value={name}
          onChange={(e) => setName(e.currentTarget.value)}
        />
        <button
          type="button"
          onClick={() => {
            setNote(null);
            createWebhook(channelId, name.trim() || T.webhookDefault)
              .then((w) => {
                show(w);
                setName("");
              })
              .catch(fail);
          }}
        >
          {T.createWebhook}
        </button>
      </div>
      {fresh && (
        <div className="qm-secret" data-testid="webhook-secret">
          <p>{T.shownOnce(fresh.name)}</p>
          <input readOnly aria-label={fresh.name} value={fresh.url} onFocus={(e) => e.currentTarget.select()} />
          <button type="button" onClick={() => void navigator.clipboard.writeText(fresh.url).catch(() => undefined)}>
            {T.copy}
          </button>
          <pre>{sampleCommand(fresh.url)}</pre>
        </div>
      )}
      {list?.length === 0 && <p className="qm-empty">{T.noWebhooks}</p>}
      <ul className="qm-list">
        {list?.map((w) => (
          <li key={w.id} aria-label={w.name}>
            <b>{w.name}</b> {T.created(w.created_at.slice(0, 10))}
            {w.pending_url && T.pending}
            {w.pending_url && !!meId && w.created_by === meId && (
              <button
                type="button"
                onClick={() => {
                  setNote(null);
                  activateWebhook(channelId, w.id)
                    .then((a) => {
                      // without an address in the answer the list says what the server now holds
                      if (a?.url) show({ ...w, pending_url: false, url: a.url });
                      else void webhooksChanged(channelId);
                    })
                    .catch(fail);
                }}
              >
                {T.activate}
              </button>
            )}
            <button
              type="button"
              onClick={() => {
                deleteWebhook(w.id)
                  .then(() => setList((l) => l.filter((x) => x.id !== w.id)))
                  .catch(fail);
              }}
            >
              {T.remove}
            </button>
          </li>
        ))}
      </ul>
      {shownNote && <p role="status">{shownNote}</p>}
    </section>
  );
}
