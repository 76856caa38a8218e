// The members tab: the staff with their employment, searched and filtered, hiring, bulk editing
// and one member's management.
import { useMemo, useState } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { BulkEdit } from "./BulkEdit";
import { employmentState } from "./employment";
import { Status, Search } from "../ui/kit";
import { useEmployment } from "../data/admin";
import { Select } from "../ui/Field";
import { Dialog } from "../ui/Dialog";
import { KIT } from "../ui/texts";
import { people, type Person } from "../model/person";
import { EMPLOYMENT, MEMBERS as T } from "./texts";
import { HireDialog } from "./HireDialog";
import { ManageDialog } from "./ManageDialog";
import { Button } from "../ui/Button";

export function MembersTab({ focus }: { focus?: string }) {
  const members = useStore(workspace, (s) => s.members);
  const list = useMemo(() => people(members).filter((p) => !p.bot), [members]);
  const employment = useEmployment();
  const [q, setQ] = useState("");
  const [state, setState] = useState("");
  const [hiring, setHiring] = useState(false);
  const [bulk, setBulk] = useState(false);
  const [managed, setManaged] = useState<Person | null>(() => list.find((p) => p.id === focus) ?? null);
  const records = new Map((employment.data ?? []).map((e) => [e.id, e]));
  const query = q.trim().toLowerCase();
  const shown = list.filter((p) => {
    const e = records.get(p.id);
    if (state && e && employmentState(e) !== state) return false;
    if (state && !e && state !== EMPLOYMENT.states.active) return false;
    if (!query) return true;
    return [p.name, p.username, p.email, p.department, p.grade, p.title].some((v) => v.toLowerCase().includes(query));
  });
  return (
    <section>
      <div className="qw-row">
        <Search label={T.search} value={q} onChange={setQ} />
        <Select label={T.stateLabel} value={state} onChange={setState} options={T.states} />
        <Button primary onClick={() => setHiring(true)}>
          {T.hire}
        </Button>
        <Button className="secondary" onClick={() => setBulk(true)} disabled={shown.length === 0}>
          {T.bulk}
        </Button>
        <Button className="secondary" onClick={employment.reload}>
          {T.refresh}
        </Button>
      </div>
      {employment.loading && !employment.data && <p>{KIT.loading}</p>}
      <Status error={employment.error} />
      <ul className="qw-list" aria-label={T.list}>
        {shown.map((p) => {
          const e = records.get(p.id);
          return (
            <li key={p.id} data-testid="member-row" data-user-id={p.id}>
              <Button className="link" onClick={() => setManaged(p)}>
                {p.name}
              </Button>
              <span>@{p.username}</span>
              <span>{p.department}</span>
              <span>{p.grade}</span>
              <span>{e ? employmentState(e) : ""}</span>
              <span>{T.hired(e?.hire_date ?? T.none)}</span>
              {e?.resignation_date && <span>{T.resigned(e.resignation_date)}</span>}
            </li>
          );
        })}
      </ul>
      {hiring && <HireDialog onClose={() => setHiring(false)} />}
      {bulk && <BulkEdit people={shown} employment={records} onClose={() => setBulk(false)} />}
      {managed && employment.data && !records.has(managed.id) && (
        <Dialog form title={T.manage(managed)} onClose={() => setManaged(null)}>
          <p>{T.outOfReach}</p>
        </Dialog>
      )}
      {managed && records.has(managed.id) && (
        <ManageDialog person={managed} employment={records.get(managed.id) ?? null} onClose={() => setManaged(null)} />
      )}
    </section>
  );
}
