// The integrations tab: repository news for a text channel, its connections with their
// subscriptions, and connecting another account.
import { ConnectionRow } from "./IntegrationRows";
import { ConnectRepository } from "./ConnectRepository";
import { INTEGRATIONS as T } from "./texts";
import { useIntegrationsTab } from "./useIntegrationsTab";

export function Integrations({ channelId }: { channelId: string }) {
  const { canEdit, data, error, load, saved, unreachableHook } = useIntegrationsTab(channelId);
  return (
    <div role="tabpanel" className="qm-integrations" aria-label={T.tab}>
      {data && <p>{T.intro(data.pollMinutes)}</p>}
      {unreachableHook && <p role="alert">{T.localHook(unreachableHook)}</p>}
      {!canEdit && <p>{T.noRights}</p>}
      <ul className="qm-list">
        {data?.connections.map((c) => (
          <ConnectionRow
            key={c.id}
            channelId={channelId}
            c={c}
            canEdit={canEdit}
            subs={data.subscriptions.filter((x) => x.connection_id === c.id)}
            onSaved={saved}
            onGone={load}
          />
        ))}
      </ul>
      {canEdit && <ConnectRepository channelId={channelId} onConnected={load} />}
      {error && <p role="alert">{error}</p>}
    </div>
  );
}
