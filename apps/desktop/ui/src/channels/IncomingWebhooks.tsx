import { useCallback, useEffect, useState } from "react";
import { commands } from "../contract/commands";
import { activateWebhook } from "../data/integrations";
import type { Webhook } from "../model/types";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { errorText } from "../store/nav";
import { listed, sampleCommand, type ListedWebhook } from "./incoming";
import { SETTINGS as T } from "./texts";

// The incoming tab: addresses outside systems post messages to. An address lives only in this
// component's state, from the answer that created or issued it, and is shown that once.

export function IncomingWebhooks({ channelId }: { channelId: string }) {
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const [list, setList] = useState<ListedWebhook[] | null>(null);
  const [name, setName] = useState("");
  const [fresh, setFresh] = useState<{ name: string; url: string } | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const load = useCallback(() => {
    commands
      .list_webhooks({ channelId })
      .then((l) => setList(l.map(listed)))
      .catch((e: unknown) => setNote(errorText(e)));
  }, [channelId]);
  useEffect(load, [load]);

  const show = (w: Webhook) => {
    const entry = listed(w);
    setList((l) => {
      const known = (l ?? []).some((x) => x.id === w.id);
      return known ? (l ?? []).map((x) => (x.id === w.id ? entry : x)) : [...(l ?? []), entry];
    });
    setFresh(w.url ? { name: w.name, url: w.url } : null);
  };
  const fail = (e: unknown) => setNote(errorText(e));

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
            commands
              .create_webhook({ channelId, name: name.trim() || T.webhookDefault })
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
                      else load();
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
                commands
                  .delete_webhook({ webhookId: w.id })
                  .then(() => setList((l) => (l ?? []).filter((x) => x.id !== w.id)))
                  .catch(fail);
              }}
            >
              {T.remove}
            </button>
          </li>
        ))}
      </ul>
      {note && <p role="status">{note}</p>}
    </section>
  );
}
