// The bulk action bar under the manager's list: the action and where a move goes, its notes,
// the run's progress and failures, and the question before leaving channels.
import type { NamedItem } from "../model/types";
import { ConfirmFooter } from "../ui/Button";
import { NEW_SECTION, type Action, type Row } from "./manager";
import { SECTION_NAME_MAX } from "./sections";
import { MANAGER as T } from "./texts";
import type { BulkRun } from "./useChannelManager";

/** Where a move takes the channels: a section, the default place, or a section made first. */
function MoveTarget({ bulk, sections }: { bulk: BulkRun; sections: readonly NamedItem[] }) {
  return (
    <>
      <select
        aria-label={T.moveTo}
        value={bulk.moveTo ?? ""}
        onChange={(e) => bulk.setMoveTo(e.currentTarget.value || null)}
      >
        <option value="">{T.moveDefault}</option>
        {sections.map((x) => (
          <option key={x.id} value={x.id}>
            {x.name}
          </option>
        ))}
        <option value={NEW_SECTION}>{T.moveNew}</option>
      </select>
      {bulk.moveTo === NEW_SECTION && (
        <input
          aria-label={T.newSectionName}
          placeholder={T.newSectionName}
          maxLength={SECTION_NAME_MAX}
          value={bulk.newName}
          onChange={(e) => bulk.setNewName(e.currentTarget.value)}
        />
      )}
    </>
  );
}

function LeaveQuestion({ bulk, rows }: { bulk: BulkRun; rows: Row[] }) {
  return (
    <div role="alertdialog" aria-label={T.leaveTitle}>
      <p>{T.leaveAsk(rows.length)}</p>
      <ul>
        {rows.map((r) => (
          <li key={r.channel.id}>#{r.channel.name}</li>
        ))}
      </ul>
      <p>{T.leaveWarn}</p>
      <ConfirmFooter
        action={T.leaveConfirm(rows.length)}
        onConfirm={() => void bulk.run(rows)}
        onCancel={() => bulk.setConfirmLeave(null)}
      />
    </div>
  );
}

export function BulkActions(props: {
  bulk: BulkRun;
  /** How many channels are picked. */
  chosen: number;
  /** The picked channels the action changes. */
  targets: Row[];
  sections: readonly NamedItem[];
}) {
  const { bulk, targets } = props;
  const { action } = bulk;
  const moving = action === "move";
  const unnamed = moving && bulk.moveTo === NEW_SECTION && !bulk.newSection;
  return (
    <>
      <div className="qm-toolbar qm-bulk-bar">
        <label>
          {T.bulk} ({T.selected(props.chosen)})
          <select value={action} onChange={(e) => bulk.setAction(e.currentTarget.value as Action)}>
            {T.actions.map(([k, l]) => (
              <option key={k} value={k}>
                {l}
              </option>
            ))}
          </select>
        </label>
        {moving && <MoveTarget bulk={bulk} sections={props.sections} />}
        <button
          type="button"
          disabled={targets.length === 0 || unnamed}
          onClick={() => (action === "leave" ? bulk.setConfirmLeave(targets) : void bulk.run(targets))}
        >
          {action === "leave" ? T.reviewLeave : T.apply(targets.length)}
        </button>
      </div>
      {moving && <p className="qm-hint">{T.moveNote}</p>}
      {action === "archive" && <p className="qm-hint">{T.archiveNote}</p>}
      {bulk.progress && <p role="status">{bulk.progress}</p>}
      {bulk.failures.length > 0 && (
        <ul>
          {bulk.failures.map((f) => (
            <li key={f}>{f}</li>
          ))}
        </ul>
      )}
      {bulk.confirmLeave && <LeaveQuestion bulk={bulk} rows={bulk.confirmLeave} />}
    </>
  );
}
