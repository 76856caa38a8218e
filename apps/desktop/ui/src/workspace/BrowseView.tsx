// The channel directory view: the channels the user may browse, filtered by name or topic;
// a channel opens in the channel view (a preview until joined) or is joined from its row.
import { useMemo, useState } from "react";
import { useStore } from "../store/store";
import { select, workspace } from "../store/workspace";
import { ErrorLine } from "../ui/ErrorLine";
import { directoryRows } from "./browse";
import { useDirectory, useJoin } from "../data/channels";
import { BROWSE as T } from "./texts";
import { Icon } from "../ui/icons";

export function BrowseView() {
  const known = useStore(workspace, (s) => s.channels);
  const { data: listed, error: readError } = useDirectory();
  const { busy, error: joinError, run: onJoin } = useJoin();
  const error = joinError ?? readError;
  const [query, setQuery] = useState("");
  // the store's record carries the membership as it changes
  const rows = useMemo(
    () =>
      directoryRows(
        (listed ?? []).map((c) => known[c.id] ?? c),
        query,
      ),
    [listed, known, query],
  );
  return (
    <section className="qm-view" aria-label={T.title}>
      <header className="qm-view-head">
        <h1>{T.title}</h1>
        <input
          type="search"
          aria-label={T.filter}
          placeholder={T.filter}
          value={query}
          onChange={(e) => setQuery(e.currentTarget.value)}
        />
      </header>
      <ErrorLine text={error} />
      {listed === null && !error && <p className="qm-hint">{T.loading}</p>}
      {listed !== null && rows.length === 0 && <p className="qm-hint">{T.none}</p>}
      <ul className="qm-browse" aria-label={T.title}>
        {rows.map((ch) => (
          <li key={ch.id} data-testid="browse-row" data-channel-id={ch.id}>
            <button type="button" className="qm-link" onClick={() => select(ch.id)}>
              <span aria-hidden="true">{ch.is_private ? <Icon name="lock" /> : T.publicMark}</span>
              {ch.name}
            </button>
            {ch.topic && <span className="qm-hint"> {ch.topic}</span>}
            {ch.membership ? (
              <span className="qm-hint"> {T.joined}</span>
            ) : (
              <button type="button" disabled={busy === ch.id} onClick={() => onJoin(ch)}>
                {T.join}
              </button>
            )}
          </li>
        ))}
      </ul>
    </section>
  );
}
