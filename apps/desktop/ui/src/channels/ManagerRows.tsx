import type { Row } from "./manager";
import { MANAGER as T } from "./texts";

const dateText = (ms: number | null) => (ms === null ? T.never : new Date(ms).toISOString().slice(0, 10));

/** The picked set with the channels added, or taken out when `on` is false. */
function withPicked(picked: ReadonlySet<string>, rows: readonly Row[], on: boolean): Set<string> {
  const next = new Set(picked);
  for (const r of rows) {
    if (on) next.add(r.channel.id);
    else next.delete(r.channel.id);
  }
  return next;
}

/** The listed channels with their checkboxes, and the one that picks all of them. */
export function ManagerRows(props: {
  shown: Row[];
  picked: ReadonlySet<string>;
  setPicked: (s: Set<string>) => void;
  noteState: string;
}) {
  const { shown, picked, setPicked } = props;
  const allPicked = shown.length > 0 && shown.every((r) => picked.has(r.channel.id));
  return (
    <>
      <label>
        <input
          type="checkbox"
          aria-label={T.selectAll}
          checked={allPicked}
          onChange={(e) => setPicked(withPicked(picked, shown, e.currentTarget.checked))}
        />
        {T.count(shown.length)}
      </label>
      {shown.length === 0 && <p className="qm-empty">{T.none}</p>}
      <p className="qm-hint">{T.note(props.noteState)}</p>
      <ul className="qm-list">
        {shown.map((r) => (
          <li key={r.channel.id}>
            <input
              type="checkbox"
              aria-label={"#" + r.channel.name}
              checked={picked.has(r.channel.id)}
              onChange={(e) => setPicked(withPicked(picked, [r], e.currentTarget.checked))}
            />
            <b>#{r.channel.name}</b>
            <span className="qm-hint">
              {T.place} {r.place} · {T.lastUse} {dateText(r.lastUse)} · {T.lastMessage} {dateText(r.lastMessage)}
            </span>
          </li>
        ))}
      </ul>
    </>
  );
}
