// The user groups tab: the list, and one editor for a new or an existing group with its name,
// mention handle, description and members. Each answer is applied as the group's record.
import { useState } from "react";
import { isUuid } from "../contract/api";
import type { UserGroup } from "../model/types";
import { PersonPicker } from "../ui/PersonPicker";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { Status } from "../ui/kit";
import { useChange } from "../data/query";
import { deleteGroup, saveGroup } from "../data/admin";
import { Input } from "../ui/Field";
import { ADMIN, GROUPS as T } from "./texts";
import { Button } from "../ui/Button";

/** What the editor sends: trimmed texts, an empty description as null. */
export function groupBody(f: { name: string; handle: string; description: string; members: ReadonlySet<string> }) {
  return {
    handle: f.handle.trim(),
    name: f.name.trim(),
    description: f.description.trim() || null,
    member_ids: [...f.members],
  };
}

const everyone = () => true;

function GroupEditor({ group, onDone }: { group: UserGroup | null; onDone: (note: string) => void }) {
  const [name, setName] = useState(group?.name ?? "");
  const [handle, setHandle] = useState(group?.handle ?? "");
  const [description, setDescription] = useState(group?.description ?? "");
  const [members, setMembers] = useState<Set<string>>(() => new Set(group?.member_ids ?? []));
  const [confirming, setConfirming] = useState(false);
  const action = useChange({ taken: ADMIN.nameTaken });
  const save = () =>
    void action.run(async () => {
      const body = groupBody({ name, handle, description, members });
      await saveGroup(group?.id ?? null, body);
      onDone(T.saved);
    });
  const remove = () =>
    void action.run(async () => {
      await deleteGroup(group!.id);
      onDone(T.removed);
    });
  return (
    <div className="qw-unit" role="group" aria-label={group ? group.name : T.add}>
      <Input label={T.name} value={name} onChange={setName} maxLength={64} required />
      <Input
        label={T.handle}
        value={handle}
        onChange={setHandle}
        maxLength={32}
        required
        hint={handle.trim() ? "@" + handle.trim() : undefined}
      />
      <Input label={T.description} value={description} onChange={setDescription} maxLength={200} />
      <PersonPicker
        legend={`${T.members} · ${T.count(members.size)}`}
        chosen={members}
        onChange={setMembers}
        include={everyone}
      />
      <Status error={action.error} />
      <div className="qw-row">
        <Button primary disabled={!name.trim() || !handle.trim() || action.busy} onClick={save}>
          {T.save}
        </Button>
        <Button className="secondary" disabled={action.busy} onClick={() => onDone("")}>
          {T.cancel}
        </Button>
        {group &&
          (confirming ? (
            <Button className="danger" disabled={action.busy} onClick={remove}>
              {T.remove} · {T.confirm}
            </Button>
          ) : (
            <Button className="secondary" onClick={() => setConfirming(true)}>
              {T.remove}
            </Button>
          ))}
      </div>
    </div>
  );
}

export function GroupsTab() {
  const groups = useStore(workspace, (st) => st.groups);
  // null: a new group; a group id: that group; undefined: no editor open
  const [editing, setEditing] = useState<string | null | undefined>(undefined);
  const [note, setNote] = useState<string | null>(null);
  const list = Object.values(groups).filter((g) => isUuid(g.id));
  const open = (id: string | null) => {
    setNote(null);
    setEditing(id);
  };
  return (
    <section>
      <Button primary onClick={() => open(null)}>
        {T.add}
      </Button>
      <Status note={note} />
      {list.length === 0 && <p className="qw-hint">{T.none}</p>}
      <ul className="qw-list">
        {list.map((g) => (
          <li key={g.id}>
            <Button className="secondary" aria-pressed={editing === g.id} onClick={() => open(g.id)}>
              <b>{g.name}</b> <span>@{g.handle}</span> <span className="qw-hint">{T.count(g.member_ids.length)}</span>
            </Button>
          </li>
        ))}
      </ul>
      {(editing === null || (editing !== undefined && groups[editing])) && (
        <GroupEditor
          key={editing ?? "new"}
          group={editing ? (groups[editing] ?? null) : null}
          onDone={(n) => {
            setEditing(undefined);
            setNote(n || null);
          }}
        />
      )}
    </section>
  );
}
