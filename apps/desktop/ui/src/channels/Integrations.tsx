import { useCallback, useState } from "react";
import { errorText } from "../contract/errors";
import {
  askForServer,
  changeSubscription,
  checkSubscription,
  connect,
  endSubscription,
  integrationsChanged,
  removeConnection,
  showIntegrations,
  showServerApproval,
  subscribe,
  useIntegrations,
  useServerApproval,
} from "../data/integrations";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { moderates } from "../store/ranks";
import {
  connectBody,
  defaultEvents,
  eventName,
  eventsOf,
  isLocalAddress,
  PROVIDERS,
  providerName,
  readApproval,
  readIntegrations,
  readSubscription,
  subscriptionLine,
  subscriptionState,
  watchBody,
  watchChange,
  watchIncomplete,
  type Approval,
  type Connection,
  type Integrations as Record_,
  type Provider,
  type Subscription,
  type Watch,
} from "./integrations";
import { managesWebhooks } from "../store/settingsTabs";
import { ConfirmFooter } from "../ui/Button";
import { INTEGRATIONS as T } from "./texts";

// "연동": repository news for a text channel. Tokens and passwords are typed into password
// fields, sent once with the connect request and dropped with the form.

const APPROVAL_TEXT: Record<Approval, string> = {
  approved: T.approved,
  pending: T.pending,
  rejected: T.rejected,
  revoked: T.revoked,
  none: T.none,
};

/** The project (or SVN path), events and filter of a subscription, new or changed. */
function WatchForm(props: {
  provider: string;
  initial: Watch;
  submit: string;
  ready: (w: Watch) => boolean;
  send: (w: Watch) => Promise<unknown>;
  onCancel: () => void;
}) {
  const [w, setW] = useState<Watch>(props.initial);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const svn = props.provider === "svn";
  const [pathLabel, pathHint] = T.watchPath[props.provider] ?? T.watchPath.gitlab!;
  const [filterLabel, filterHint] = svn ? T.pathFilter : T.branchFilter;
  return (
    <form
      aria-label={props.submit}
      onSubmit={(e) => {
        e.preventDefault();
        setBusy(true);
        setError(null);
        props
          .send(w)
          .catch((e: unknown) => setError(errorText(e)))
          .finally(() => setBusy(false));
      }}
    >
      <label>
        {pathLabel}
        <input placeholder={pathHint} value={w.path} onChange={(e) => setW({ ...w, path: e.currentTarget.value })} />
      </label>
      <div className="qm-toolbar">
        {eventsOf(props.provider).map((ev) => (
          <label key={ev}>
            <input
              type="checkbox"
              checked={w.events.includes(ev)}
              onChange={(e) => {
                const on = e.currentTarget.checked;
                setW({ ...w, events: on ? [...w.events, ev] : w.events.filter((x) => x !== ev) });
              }}
            />
            {eventName(props.provider, ev)}
          </label>
        ))}
      </div>
      <label>
        {filterLabel}
        <input
          placeholder={filterHint}
          value={w.filter}
          onChange={(e) => setW({ ...w, filter: e.currentTarget.value })}
        />
      </label>
      {error && <p role="alert">{error}</p>}
      <ConfirmFooter action={props.submit} onCancel={props.onCancel} busy={busy} ready={props.ready(w)} />
    </form>
  );
}

function SubscriptionRow(props: {
  channelId: string;
  provider: string;
  sub: Subscription;
  canEdit: boolean;
  onSaved: (answer: unknown) => void;
  onGone: () => void;
}) {
  const { provider, sub } = props;
  const [editing, setEditing] = useState(false);
  const [checking, setChecking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const fail = (e: unknown) => setError(errorText(e));
  return (
    <li aria-label={subscriptionLine(provider, sub)}>
      {subscriptionLine(provider, sub)}
      <small data-testid="subscription-state"> {subscriptionState(provider, sub)}</small>
      {props.canEdit && (
        <>
          {provider === "svn" && (
            <button
              type="button"
              disabled={checking}
              onClick={() => {
                setChecking(true);
                setError(null);
                checkSubscription(props.channelId, sub.id)
                  .then(props.onSaved)
                  .catch(fail)
                  .finally(() => setChecking(false));
              }}
            >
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
        </>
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

function ConnectionRow(props: {
  channelId: string;
  c: Connection;
  subs: Subscription[];
  canEdit: boolean;
  onSaved: (answer: unknown) => void;
  onGone: () => void;
}) {
  const { c } = props;
  const [asking, setAsking] = useState(false);
  const [adding, setAdding] = useState(false);
  const [error, setError] = useState<string | null>(null);
  return (
    <li aria-label={`${providerName(c.provider)} ${c.base_url}`}>
      <b>{providerName(c.provider)}</b> {c.base_url} · {c.account} · {T.connected(c.created_at.slice(0, 10))}
      {props.canEdit && (
        <button type="button" aria-expanded={adding} onClick={() => setAdding(!adding)}>
          {T.subscribe(c.provider)}
        </button>
      )}
      {props.canEdit && !asking && (
        <button type="button" onClick={() => setAsking(true)}>
          {T.removeConnection}
        </button>
      )}
      {asking && (
        <div role="alertdialog" aria-label={T.removeConnection}>
          {T.removeAsk(props.subs.length)}
          <ConfirmFooter
            action={T.confirm}
            onCancel={() => setAsking(false)}
            onConfirm={() => {
              removeConnection(props.channelId, c.id)
                .then(props.onGone)
                .catch((e: unknown) => setError(errorText(e)));
            }}
          />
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
      <ul>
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

function Connect({ channelId, onConnected }: { channelId: string; onConnected: () => void }) {
  const [provider, setProvider] = useState<Provider>("gitlab");
  const [baseUrl, setBaseUrl] = useState("");
  const {
    data: approval,
    error: checkError,
    loading: checking,
    reload: check,
  } = useServerApproval(channelId, provider, baseUrl, readApproval, (a) => a.state === "pending");
  const [requesting, setRequesting] = useState(false);
  const [token, setToken] = useState("");
  const [username, setUsername] = useState("");
  const [password, setPassword] = useState("");
  const [revisionUrl, setRevisionUrl] = useState("");
  const [note, setNote] = useState<string | null>(null);

  const svn = provider === "svn";
  return (
    <section aria-label={T.connectTitle(provider, providerName(provider))}>
      <h4>{T.connectTitle(provider, providerName(provider))}</h4>
      <div role="radiogroup" className="qm-toolbar">
        {PROVIDERS.map(([k, label]) => (
          <label key={k}>
            <input type="radio" name="scm-provider" checked={provider === k} onChange={() => setProvider(k)} />
            {label}
          </label>
        ))}
      </div>
      <label>
        {T.address}
        <input
          value={baseUrl}
          placeholder={
            svn
              ? "https://svn.example.com/repos/project"
              : provider === "github"
                ? "https://github.com"
                : "https://gitlab.com"
          }
          onChange={(e) => setBaseUrl(e.currentTarget.value)}
        />
      </label>
      {svn && <p>{T.svnAddressHint}</p>}
      {checking && !approval && <p role="status">{T.checking}</p>}
      {approval && (
        <div data-testid="scm-approval">
          <p role="status">
            {APPROVAL_TEXT[approval.state]}
            {approval.state !== "approved" && approval.state !== "pending" && approval.reason && ` ${approval.reason}`}
          </p>
          {approval.state !== "approved" && (
            <>
              <p>{T.approvalNote}</p>
              {approval.state !== "pending" && (
                <button
                  type="button"
                  disabled={requesting}
                  onClick={() => {
                    setRequesting(true);
                    askForServer(channelId, provider, baseUrl.trim())
                      .then((a) => showServerApproval(channelId, provider, baseUrl, readApproval(a)))
                      .catch((e: unknown) => setNote(errorText(e)))
                      .finally(() => setRequesting(false));
                  }}
                >
                  {requesting ? T.requesting : approval.state === "none" ? T.request : T.requestAgain}
                </button>
              )}
              <button type="button" onClick={check}>
                {T.refresh}
              </button>
            </>
          )}
        </div>
      )}
      {approval?.state === "approved" && (
        <form
          onSubmit={(e) => {
            e.preventDefault();
            setNote(null);
            const body = connectBody(provider, baseUrl, { token, username, password, revision_url: revisionUrl });
            connect(channelId, body)
              .then(() => {
                setToken("");
                setPassword("");
                onConnected();
              })
              .catch((e: unknown) => setNote(errorText(e)));
          }}
        >
          {svn ? (
            <>
              <label>
                {T.username}
                <input autoComplete="off" value={username} onChange={(e) => setUsername(e.currentTarget.value)} />
              </label>
              <label>
                {T.password}
                <input
                  type="password"
                  autoComplete="off"
                  value={password}
                  onChange={(e) => setPassword(e.currentTarget.value)}
                />
              </label>
              <label>
                {T.revisionUrl}
                <input
                  placeholder="https://svn.example.com/viewvc?revision={rev}"
                  value={revisionUrl}
                  onChange={(e) => setRevisionUrl(e.currentTarget.value)}
                />
              </label>
            </>
          ) : (
            <label>
              {T.token}
              <input
                type="password"
                autoComplete="off"
                placeholder={T.tokenPlaceholder}
                value={token}
                onChange={(e) => setToken(e.currentTarget.value)}
              />
              <small>{T.tokenHint[provider]}</small>
            </label>
          )}
          <button type="submit" disabled={!svn && !token.trim()}>
            {T.connect}
          </button>
        </form>
      )}
      {(note ?? checkError) && <p role="alert">{note ?? checkError}</p>}
    </section>
  );
}

export function Integrations({ channelId }: { channelId: string }) {
  const canEdit = useStore(
    workspace,
    (s) => managesWebhooks(s, s.channels[channelId]) || moderates(s, s.channels[channelId]),
  );
  const { data, error: note } = useIntegrations(channelId, readIntegrations);
  const load = useCallback(() => void integrationsChanged(channelId), [channelId]);
  // A subscription's answer replaces its row; an answer that is no subscription reloads the tab.
  const saved = useCallback(
    (answer: unknown) => {
      const sub = readSubscription(answer);
      if (!sub) {
        load();
        return;
      }
      showIntegrations<Record_>(channelId, (d) => {
        const known = d.subscriptions.some((x) => x.id === sub.id);
        return {
          ...d,
          subscriptions: known ? d.subscriptions.map((x) => (x.id === sub.id ? sub : x)) : [...d.subscriptions, sub],
        };
      });
    },
    [channelId, load],
  );

  const hookWarn =
    data?.hookBase &&
    isLocalAddress(data.hookBase) &&
    data.connections.some((c) => c.provider === "gitlab" || c.provider === "github");
  return (
    <div role="tabpanel" aria-label={T.tab}>
      {data && <p>{T.intro(data.pollMinutes)}</p>}
      {hookWarn && <p role="alert">{T.localHook(data.hookBase!)}</p>}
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
      {canEdit && <Connect channelId={channelId} onConnected={load} />}
      {note && <p role="alert">{note}</p>}
    </div>
  );
}
