// The rows of the integrations tab: a connection with its subscriptions under it. A row's
// failure shows in the row.
import { useState } from "react";
import { errorText } from "../contract/errors";
import {
  changeSubscription,
  checkSubscription,
  endSubscription,
  removeConnection,
  subscribe,
} from "../data/integrations";
import { ConfirmFooter } from "../ui/Button";
import {
  defaultEvents,
  providerName,
  subscriptionLine,
  subscriptionState,
  watchBody,
  watchChange,
  watchIncomplete,
  type Connection,
  type Subscription,
} from "./integrations";
import { INTEGRATIONS as T } from "./texts";
import { WatchForm } from "./WatchForm";

interface RowProps {
  channelId: string;
  canEdit: boolean;
  /** A change answered with the record it made. */
  onSaved: (answer: unknown) => void;
  /** Something went that the tab has to read again. */
  onGone: () => void;
}

function SubscriptionRow(props: RowProps & { provider: string; sub: Subscription }) {
  const { provider, sub } = props;
  const [editing, setEditing] = useState(false);
  const [checking, setChecking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const fail = (e: unknown) => setError(errorText(e));
  const check = () => {
    setChecking(true);
    setError(null);
    checkSubscription(props.channelId, sub.id)
      .then(props.onSaved)
      .catch(fail)
      .finally(() => setChecking(false));
  };
  return (
    <li className="qm-subscription" aria-label={subscriptionLine(provider, sub)}>
      <span className="qm-row-text">
        {subscriptionLine(provider, sub)}
        <small data-testid="subscription-state">{subscriptionState(provider, sub)}</small>
      </span>
      {props.canEdit && (
        <span className="qm-row-buttons">
          {provider === "svn" && (
            <button type="button" disabled={checking} onClick={check}>
              {T.checkNow}
            </button>
          )}
          <button type="button" aria-expanded={editing} onClick={() => setEditing(!editing)}>
            {T.subscriptionSettings}
          </button>
          <button
            type="button"
            onClick={() => {
              endSubscription(props.channelId, sub.id).then(props.onGone).catch(fail);
            }}
          >
            {T.endSubscription}
          </button>
        </span>
      )}
      {editing && (
        <WatchForm
          provider={provider}
          initial={{ path: sub.path, events: sub.events, filter: sub.filter }}
          submit={T.save}
          ready={(w) => !watchIncomplete(provider, w) && Object.keys(watchChange(provider, sub, w)).length > 0}
          send={(w) =>
            changeSubscription(props.channelId, sub.id, watchChange(provider, sub, w)).then((answer) => {
              setEditing(false);
              props.onSaved(answer);
            })
          }
          onCancel={() => setEditing(false)}
        />
      )}
      {error && <p role="alert">{error}</p>}
    </li>
  );
}

export function ConnectionRow(props: RowProps & { c: Connection; subs: Subscription[] }) {
  const { c } = props;
  const [asking, setAsking] = useState(false);
  const [adding, setAdding] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const remove = () => {
    removeConnection(props.channelId, c.id)
      .then(props.onGone)
      .catch((e: unknown) => setError(errorText(e)));
  };
  return (
    <li className="qm-connection" aria-label={`${providerName(c.provider)} ${c.base_url}`}>
      <span className="qm-row-text">
        <b>{providerName(c.provider)}</b> {c.base_url} · {c.account} · {T.connected(c.created_at.slice(0, 10))}
      </span>
      {props.canEdit && (
        <span className="qm-row-buttons">
          <button type="button" aria-expanded={adding} onClick={() => setAdding(!adding)}>
            {T.subscribe(c.provider)}
          </button>
          {!asking && (
            <button type="button" onClick={() => setAsking(true)}>
              {T.removeConnection}
            </button>
          )}
        </span>
      )}
      {asking && (
        <div role="alertdialog" aria-label={T.removeConnection}>
          {T.removeAsk(props.subs.length)}
          <ConfirmFooter action={T.confirm} onCancel={() => setAsking(false)} onConfirm={remove} />
        </div>
      )}
      {error && <p role="alert">{error}</p>}
      {adding && (
        <WatchForm
          provider={c.provider}
          initial={{ path: "", events: defaultEvents(c.provider), filter: "" }}
          submit={T.subscribeSubmit(c.provider)}
          ready={(w) => !watchIncomplete(c.provider, w)}
          send={(w) =>
            subscribe(props.channelId, { connection_id: c.id, ...watchBody(c.provider, w) }).then((answer) => {
              setAdding(false);
              props.onSaved(answer);
            })
          }
          onCancel={() => setAdding(false)}
        />
      )}
      <ul className="qm-subscriptions">
        {props.subs.map((x) => (
          <SubscriptionRow
            key={x.id}
            channelId={props.channelId}
            provider={c.provider}
            sub={x}
            canEdit={props.canEdit}
            onSaved={props.onSaved}
            onGone={props.onGone}
          />
        ))}
      </ul>
    </li>
  );
}
