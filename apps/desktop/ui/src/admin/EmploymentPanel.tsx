import { useState } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import {
  checkEmployment,
  currentChoice,
  employmentAction,
  employmentBody,
  employmentChoices,
  employmentState,
  type Employment,
  type EmploymentChoice,
} from "./employment";
import { seoulToday } from "../model/hireDate";
import { Status } from "../ui/kit";
import { useChange } from "../data/query";
import { changeEmployment } from "../data/admin";
import { Button } from "../ui/Button";
import { Input, Select } from "../ui/Field";
import { KIT } from "../ui/texts";
import type { Person } from "../model/person";
import { ADMIN, EMPLOYMENT } from "./texts";

const T = EMPLOYMENT;

export function Employment({ person, record }: { person: Person; record: Employment }) {
  const meId = useStore(workspace, (s) => s.me?.user.id);
  const today = seoulToday();
  const [choice, setChoice] = useState<EmploymentChoice>(currentChoice(record));
  const [hire, setHire] = useState(record.hire_date ?? "");
  const [resignation, setResignation] = useState(today);
  const [confirming, setConfirming] = useState(false);
  const action = useChange({ taken: ADMIN.nameTaken });
  const self = person.id === meId;
  const change = choice !== currentChoice(record);
  const label = employmentAction(record, choice);
  const dates = { hire, resignation };
  const refusal = checkEmployment(record, choice, dates, today);
  const pick = (v: string) => {
    const c = v as EmploymentChoice;
    setChoice(c);
    setConfirming(false);
    if (c === "rehired") setHire(today);
    else setHire(record.hire_date ?? "");
  };
  const save = () =>
    action.run(async () => {
      await changeEmployment(person.id, employmentBody(record, choice, dates));
      setConfirming(false);
      return ADMIN.savedFull;
    });
  const hint =
    choice === "resigned" || choice === "suspended" ? T.hintBlock : choice === "rehired" ? T.hintRehire : T.hintBack;
  return (
    <fieldset>
      <legend>{T.title}</legend>
      <p>{T.state(employmentState(record))}</p>
      {self ? (
        <p>{T.self}</p>
      ) : (
        <Select
          label={T.choice}
          value={choice}
          onChange={pick}
          options={employmentChoices(record).map((c) => [c.key, c.label] as const)}
        />
      )}
      <Input
        label={choice === "rehired" ? T.rehireDate : T.hireDate}
        type="date"
        value={hire}
        onChange={setHire}
        disabled={choice === "active" && !!record.resignation_date}
      />
      {choice === "resigned" && currentChoice(record) !== "resigned" && (
        <Input label={T.resignationDate} type="date" value={resignation} onChange={setResignation} />
      )}
      <Status error={refusal ?? action.error} note={action.note} />
      {confirming ? (
        <div className="qw-confirm-box">
          <p>{T.ask(person.name, label + (choice === "resigned" ? " · " + resignation : ""))}</p>
          <p className="qw-hint">{hint}</p>
          <div className="qw-row">
            <Button primary disabled={action.busy} onClick={() => void save()}>
              {T.confirm(label)}
            </Button>
            <Button className="secondary" onClick={() => setConfirming(false)}>
              {KIT.cancel}
            </Button>
          </div>
        </div>
      ) : (
        <Button
          primary
          disabled={!!refusal || action.busy || (self && change)}
          onClick={() => (change ? setConfirming(true) : void save())}
        >
          {label}
        </Button>
      )}
    </fieldset>
  );
}
