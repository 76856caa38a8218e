import { useState } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { Status } from "../ui/kit";
import { NAME_TAKEN } from "../data/approval";
import { useChange } from "../data/query";
import { Check, Input } from "../ui/Field";
import { Dialog } from "../ui/Dialog";
import { MAX_PER_ROLE, type Line } from "./check";
import { LineDesigner, emptyLine } from "./Designer";
import type { ApprovalLine, ApprovalSettings } from "./model";
import { deleteLine, saveLine } from "./requests";
import { Icon } from "../ui/icons";
import { A, LINES } from "./texts";

export function LinesArea({ settings }: { settings: ApprovalSettings }) {
  const members = useStore(workspace, (s) => s.members);
  const name = (id: string) => members[id]?.user.display_name ?? A.deletedUser;
  const [editing, setEditing] = useState<ApprovalLine | "new" | null>(null);
  const star = useChange({ taken: NAME_TAKEN });
  return (
    <section>
      <header className="qw-row">
        <h3>{LINES.title}</h3>
        <button type="button" onClick={() => setEditing("new")}>
          {LINES.add}
        </button>
      </header>
      {settings.lines.length === 0 && <p>{LINES.empty}</p>}
      <ul className="qw-list">
        {settings.lines.map((l) => (
          <li key={l.id}>
            <button
              type="button"
              className="link"
              aria-label={l.favorite ? LINES.unstar : LINES.star}
              onClick={() => void star.run(() => saveLine({ ...l, favorite: !l.favorite }))}
            >
              <Icon name="star" filled={l.favorite} />
            </button>
            <button type="button" className="link" onClick={() => setEditing(l)}>
              {l.name}
            </button>
            <span>
              {LINES.roleLine.approvers}
              {l.approvers.map(name).join(" → ")}
            </span>
            <span>
              {LINES.roleLine.executors}
              {l.executors.map(name).join(", ")}
            </span>
            <span>
              {LINES.roleLine.recipients}
              {l.recipients.map(name).join(", ")}
            </span>
          </li>
        ))}
      </ul>
      <Status error={star.error} />
      {editing && (
        <LineEditor line={editing === "new" ? null : editing} lines={settings.lines} onClose={() => setEditing(null)} />
      )}
    </section>
  );
}

function LineEditor({
  line,
  lines,
  onClose,
}: {
  line: ApprovalLine | null;
  lines: readonly ApprovalLine[];
  onClose: () => void;
}) {
  const [name, setName] = useState(line?.name ?? "");
  const [favorite, setFavorite] = useState(line?.favorite ?? true);
  const [people, setPeople] = useState<Line>(line ?? emptyLine());
  const [confirming, setConfirming] = useState(false);
  const action = useChange({ taken: NAME_TAKEN });
  const count = people.approvers.length + people.executors.length + people.recipients.length;
  const over = [people.approvers, people.executors, people.recipients].some((r) => r.length > MAX_PER_ROLE);
  return (
    <Dialog form title={line ? LINES.editTitle : LINES.newTitle} onClose={onClose} wide>
      <Input label={LINES.name} maxLength={60} placeholder={LINES.namePlaceholder} value={name} onChange={setName} />
      <Check label={LINES.favorite} checked={favorite} onChange={setFavorite} />
      <p className="qw-hint">{LINES.hint}</p>
      <LineDesigner line={people} onChange={setPeople} lines={lines.filter((l) => l.id !== line?.id)} />
      <Status error={action.error} />
      <div className="vq-dialog-actions">
        {line &&
          (confirming ? (
            <>
              <span>{LINES.deleteAsk}</span>
              <button
                type="button"
                onClick={() =>
                  void action.run(async () => {
                    await deleteLine(line.id);
                    onClose();
                  })
                }
              >
                {LINES.delete}
              </button>
            </>
          ) : (
            <button type="button" className="secondary" onClick={() => setConfirming(true)}>
              {LINES.delete}
            </button>
          ))}
        <button
          type="button"
          disabled={!name.trim() || count === 0 || over || action.busy}
          onClick={() =>
            void action.run(async () => {
              await saveLine({ ...(line ? { id: line.id } : {}), name: name.trim(), ...people, favorite });
              onClose();
            })
          }
        >
          {LINES.save}
        </button>
      </div>
    </Dialog>
  );
}
