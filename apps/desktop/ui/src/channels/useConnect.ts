// The state of connecting a repository account: the provider and server being typed, that
// server's approval (asked for here when there is none), and the credentials, which live only
// in this state and are sent once with the connect request.
import { useState } from "react";
import { errorText } from "../contract/errors";
import { askForServer, connect, showServerApproval, useServerApproval } from "../data/integrations";
import { connectBody, readApproval, type Credentials, type Provider } from "./integrations";

const NO_CREDENTIALS: Credentials = { token: "", username: "", password: "", revision_url: "" };

export function useConnect(channelId: string, onConnected: () => void) {
  const [provider, setProvider] = useState<Provider>("gitlab");
  const [baseUrl, setBaseUrl] = useState("");
  const server = useServerApproval(channelId, provider, baseUrl, readApproval, (a) => a.state === "pending");
  const [requesting, setRequesting] = useState(false);
  const [credentials, setCredentials] = useState<Credentials>(NO_CREDENTIALS);
  const [note, setNote] = useState<string | null>(null);

  /** Asks the administrators to approve the server; their answer shows as its state. */
  const ask = () => {
    setRequesting(true);
    askForServer(channelId, provider, baseUrl.trim())
      .then((a) => showServerApproval(channelId, provider, baseUrl, readApproval(a)))
      .catch((e: unknown) => setNote(errorText(e)))
      .finally(() => setRequesting(false));
  };

  /** Connects; the secrets are forgotten once the server has them. */
  const submit = () => {
    setNote(null);
    connect(channelId, connectBody(provider, baseUrl, credentials))
      .then(() => {
        setCredentials((c) => ({ ...c, token: "", password: "" }));
        onConnected();
      })
      .catch((e: unknown) => setNote(errorText(e)));
  };

  return {
    provider,
    setProvider,
    baseUrl,
    setBaseUrl,
    approval: server.data,
    checking: server.loading,
    check: server.reload,
    requesting,
    ask,
    credentials,
    setCredential: (key: keyof Credentials, value: string) => setCredentials((c) => ({ ...c, [key]: value })),
    submit,
    /** What went wrong last: a request or connection refused, else the server's check. */
    problem: note ?? server.error,
  };
}

export type Connecting = ReturnType<typeof useConnect>;
