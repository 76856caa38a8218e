import { useState } from "react";
import { useChange } from "../data/query";
import { ConfirmFooter } from "../ui/Button";
import { eventName, eventsOf, type Watch } from "./integrations";
import { INTEGRATIONS as T } from "./texts";

/** The project (or SVN path), events and filter of a subscription, new or changed. */
export function WatchForm(props: {
  provider: string;
  initial: Watch;
  submit: string;
  ready: (w: Watch) => boolean;
  send: (w: Watch) => Promise<unknown>;
  onCancel: () => void;
}) {
  const [w, setW] = useState<Watch>(props.initial);
  const sending = useChange();
  const svn = props.provider === "svn";
  const [pathLabel, pathHint] = T.watchPath[props.provider] ?? T.watchPath.gitlab!;
  const [filterLabel, filterHint] = svn ? T.pathFilter : T.branchFilter;
  const flip = (ev: string, on: boolean) =>
    setW({ ...w, events: on ? [...w.events, ev] : w.events.filter((x) => x !== ev) });
  return (
    <form
      className="qm-watch"
      aria-label={props.submit}
      onSubmit={(e) => {
        e.preventDefault();
        void sending.run(() => props.send(w));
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
              onChange={(e) => flip(ev, e.currentTarget.checked)}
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
      {sending.error && <p role="alert">{sending.error}</p>}
      <ConfirmFooter action={props.submit} onCancel={props.onCancel} busy={sending.busy} ready={props.ready(w)} />
    </form>
  );
}
