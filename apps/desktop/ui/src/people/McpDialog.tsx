import { useState } from "react";
import { has } from "../model/permissions";
import type { Member } from "../model/types";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { errorText } from "../store/nav";
import { issueKey, revokeOther, revokeOwn, type KeyScope, type OtherKey, useMcpKeys } from "../data/people";
import { addCommand, mcpAddress, scopeName } from "./mcp";
import { MCP as T, MCP_CLIENTS } from "./texts";
import { Dialog } from "../ui/Dialog";

const day = (iso: string | null | undefined) => (iso ? iso.slice(0, 10) : null);
const isGone = (e: unknown) => /not found/i.test(errorText(e));

function Copyable({ label, value }: { label: string; value: string }) {
  return (
    <div className="qm-secret">
      <p>{label}</p>
      <input readOnly aria-label={label} value={value} onFocus={(e) => e.currentTarget.select()} />
      <button type="button" onClick={() => void navigator.clipboard.writeText(value).catch(() => undefined)}>
        {T.copy}
      </button>
    </div>
  );
}

function OtherRow({ k, onDiscard }: { k: OtherKey; onDiscard: () => void }) {
  const when = day(k.issued_at) ? day(k.issued_at)! + T.issued : (day(k.signed_in_at) ?? "") + T.signedIn;
  const used = day(k.last_used_at);
  return (
    <li>
      {(MCP_CLIENTS[k.client] ?? k.client) + " · " + scopeName(k)}{" "}
      <span className="qm-hint">{when + " · " + (used ? T.lastUsed(used) : T.neverUsed)}</span>{" "}
      <button type="button" onClick={onDiscard}>
        {T.discard}
      </button>
    </li>
  );
}

/** The personal MCP key of this sign-in. A freshly issued key lives only in this dialog's state:
 * it is shown until the dialog closes and never written anywhere. */
export function McpDialog({ me, onClose }: { me: Member; onClose: () => void }) {
  const server = useStore(workspace, (s) => s.serverUrl);
  const admin = useStore(workspace, (s) => has(myPermissions(s), "ADMINISTRATOR"));
  const { data: state, error: loadError, reload } = useMcpKeys();
  const failed = loadError !== null;
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const [scope, setScope] = useState<KeyScope>({ integrations: false, admin: false });
  const [key, setKey] = useState<string | null>(null);

  const run = (confirmText: string | null, action: () => Promise<unknown>) => {
    if (confirmText && !window.confirm(confirmText)) return;
    setBusy(true);
    setNote(null);
    action()
      .catch((e: unknown) => setNote(errorText(e)))
      .finally(() => {
        setBusy(false);
        reload();
      });
  };
  const issue = (confirmText: string | null) =>
    run(confirmText, async () => {
      setKey(null);
      setKey(await issueKey(scope));
    });

  const address = mcpAddress(server);
  const others = state?.others ?? [];
  const status = busy
    ? T.working
    : failed
      ? T.loadFailed
      : !state
        ? T.checking
        : state.current
          ? T.ownKey(scopeName(state.current))
          : others.length > 0
            ? T.othersOnly(others.length)
            : T.none;

  return (
    <Dialog form title={T.title} onClose={onClose}>
      <p>
        <b>{`${me.user.display_name} (@${me.user.username})`}</b>
      </p>
      <p>{T.reach}</p>
      <p className="qm-hint">{T.caution}</p>
      <label>
        <input
          type="checkbox"
          checked={scope.integrations || scope.admin}
          disabled={scope.admin}
          onChange={(e) => setScope({ ...scope, integrations: e.currentTarget.checked })}
        />
        {T.integrations}
      </label>
      <p className="qm-hint">{T.integrationsHint}</p>
      {admin && (
        <>
          <label>
            <input
              type="checkbox"
              checked={scope.admin}
              onChange={(e) => setScope({ ...scope, admin: e.currentTarget.checked })}
            />
            {T.admin}
          </label>
          <p className="qm-hint">{T.adminHint}</p>
        </>
      )}
      <Copyable label={T.address} value={address} />
      <p className="qm-hint">{T.addressHint}</p>
      <p className="qm-hint">
        {T.localHelper}
        <code>{"QM_SERVER=" + server}</code> <code>{T.tokenVariable}</code>
      </p>
      {key && (
        <div data-testid="mcp-key">
          <Copyable label={T.keyOnce} value={key} />
          <Copyable label={T.command} value={addCommand(address, key)} />
        </div>
      )}
      <p role="status">{status}</p>
      {note && <p role="alert">{note}</p>}
      <div className="qm-toolbar">
        {state?.current ? (
          <>
            <button
              type="button"
              disabled={busy}
              onClick={() =>
                run(T.confirmRevoke, async () => {
                  setKey(null);
                  await revokeOwn();
                })
              }
            >
              {T.revoke}
            </button>
            <button type="button" disabled={busy} onClick={() => issue(T.confirmReissue)}>
              {T.reissue}
            </button>
          </>
        ) : (
          <button type="button" disabled={busy || !state} onClick={() => issue(null)}>
            {others.length > 0 ? T.issueHere : T.issue}
          </button>
        )}
      </div>
      {others.length > 0 && (
        <section aria-label={T.others(others.length)}>
          <h3>{T.others(others.length)}</h3>
          <p className="qm-hint">{T.othersHint}</p>
          <ul className="qm-list">
            {others.map((k) => (
              <OtherRow
                key={k.id}
                k={k}
                onDiscard={() =>
                  run(T.confirmDiscard, () =>
                    revokeOther(k.id).catch((e: unknown) => {
                      if (!isGone(e)) throw e;
                      setNote(T.gone);
                    }),
                  )
                }
              />
            ))}
          </ul>
        </section>
      )}
    </Dialog>
  );
}
