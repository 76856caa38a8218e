// Connecting a repository account to the channel: the provider, the server's address and its
// approval, then the token (or the SVN account) typed into fields that are never shown again.
import type { ChangeEvent } from "react";
import { Button } from "../ui/Button";
import { PROVIDERS, providerName, type Approval, type Credentials } from "./integrations";
import { INTEGRATIONS as T } from "./texts";
import { useConnect, type Connecting } from "./useConnect";

const APPROVAL_TEXT: Record<Approval, string> = {
  approved: T.approved,
  pending: T.pending,
  rejected: T.rejected,
  revoked: T.revoked,
  none: T.none,
};

/** The SVN account's fields: what each holds, its label, and whether it is a secret. */
const SVN_FIELDS: { key: keyof Credentials; label: string; secret?: boolean; placeholder?: string }[] = [
  { key: "username", label: T.username },
  { key: "password", label: T.password, secret: true },
  { key: "revision_url", label: T.revisionUrl, placeholder: T.revisionUrlHint },
];

/** The approval of the typed server and, until it is approved, the asking for it. */
function ServerApproval({ c }: { c: Connecting }) {
  const a = c.approval;
  if (!a) return null;
  const asked = a.state === "pending";
  return (
    <div data-testid="scm-approval">
      <p role="status">
        {APPROVAL_TEXT[a.state]}
        {a.state !== "approved" && !asked && a.reason && ` ${a.reason}`}
      </p>
      {a.state !== "approved" && (
        <>
          <p className="qm-hint">{T.approvalNote}</p>
          {!asked && (
            <button type="button" disabled={c.requesting} onClick={c.ask}>
              {c.requesting ? T.requesting : a.state === "none" ? T.request : T.requestAgain}
            </button>
          )}
          <button type="button" onClick={c.check}>
            {T.refresh}
          </button>
        </>
      )}
    </div>
  );
}

/** The token of GitLab or GitHub, or the account of an SVN repository. */
function CredentialsForm({ c }: { c: Connecting }) {
  const { provider } = c;
  const svn = provider === "svn";
  const field = (key: keyof Credentials) => ({
    value: c.credentials[key],
    onChange: (e: ChangeEvent<HTMLInputElement>) => c.setCredential(key, e.currentTarget.value),
  });
  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        c.submit();
      }}
    >
      {svn ? (
        SVN_FIELDS.map((f) => (
          <label key={f.key}>
            {f.label}
            <input
              type={f.secret ? "password" : undefined}
              autoComplete="off"
              placeholder={f.placeholder}
              {...field(f.key)}
            />
          </label>
        ))
      ) : (
        <label>
          {T.token}
          <input type="password" autoComplete="off" placeholder={T.tokenPlaceholder} {...field("token")} />
          <small>{T.tokenHint[provider]}</small>
        </label>
      )}
      <Button primary submit disabled={!svn && !c.credentials.token.trim()}>
        {T.connect}
      </Button>
    </form>
  );
}

export function ConnectRepository({ channelId, onConnected }: { channelId: string; onConnected: () => void }) {
  const c = useConnect(channelId, onConnected);
  const title = T.connectTitle(c.provider, providerName(c.provider));
  return (
    <section className="qm-connect" aria-label={title}>
      <h4>{title}</h4>
      <div role="radiogroup" className="qm-toolbar">
        {PROVIDERS.map(([k, label]) => (
          <label key={k}>
            <input type="radio" name="scm-provider" checked={c.provider === k} onChange={() => c.setProvider(k)} />
            {label}
          </label>
        ))}
      </div>
      <label>
        {T.address}
        <input
          value={c.baseUrl}
          placeholder={T.addressHint[c.provider]}
          onChange={(e) => c.setBaseUrl(e.currentTarget.value)}
        />
      </label>
      {c.provider === "svn" && <p className="qm-hint">{T.svnAddressHint}</p>}
      {c.checking && !c.approval && <p role="status">{T.checking}</p>}
      <ServerApproval c={c} />
      {c.approval?.state === "approved" && <CredentialsForm c={c} />}
      {c.problem && <p role="alert">{c.problem}</p>}
    </section>
  );
}
