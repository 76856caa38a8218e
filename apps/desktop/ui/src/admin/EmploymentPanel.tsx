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
import { useAction } from "../data/load";
import { changeEmployment } from "../data/admin";
import { Input, Select } from "../ui/Field";
import { KIT } from "../ui/texts";
import type { Person } from "../model/person";

const HINT_BLOCK = "확정 즉시 모든 기기에서 로그아웃되고 로그인이 차단됩니다. 대화와 결재 기록은 유지됩니다.";
const HINT_REHIRE = "이전 재직 기간은 이력에 남습니다. 기존 계정과 역할로 다시 로그인할 수 있습니다.";
const HINT_BACK = "기존 계정과 역할로 다시 로그인할 수 있습니다.";

export function Employment({ person, record }: { person: Person; record: Employment }) {
  const meId = useStore(workspace, (s) => s.me?.user.id);
  const today = seoulToday();
  const [choice, setChoice] = useState<EmploymentChoice>(currentChoice(record));
  const [hire, setHire] = useState(record.hire_date ?? "");
  const [resignation, setResignation] = useState(today);
  const [confirming, setConfirming] = useState(false);
  const action = useAction();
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
      return "저장했습니다.";
    });
  const hint =
    choice === "resigned" || choice === "suspended" ? HINT_BLOCK : choice === "rehired" ? HINT_REHIRE : HINT_BACK;
  return (
    <fieldset>
      <legend>입사 · 퇴사 관리</legend>
      <p>재직 상태: {employmentState(record)}</p>
      {self ? (
        <p>본인의 재직 상태는 변경할 수 없습니다.</p>
      ) : (
        <Select
          label="재직 상태"
          value={choice}
          onChange={pick}
          options={employmentChoices(record).map((c) => [c.key, c.label] as const)}
        />
      )}
      <Input
        label={choice === "rehired" ? "재입사일" : "입사일"}
        type="date"
        value={hire}
        onChange={setHire}
        disabled={choice === "active" && !!record.resignation_date}
      />
      {choice === "resigned" && currentChoice(record) !== "resigned" && (
        <Input label="퇴사일" type="date" value={resignation} onChange={setResignation} />
      )}
      <Status error={refusal ?? action.error} note={action.note} />
      {confirming ? (
        <div>
          <p>
            {person.name} 님의 상태를 변경할까요? ({label}
            {choice === "resigned" ? " · " + resignation : ""})
          </p>
          <p className="qw-hint">{hint}</p>
          <button type="button" disabled={action.busy} onClick={() => void save()}>
            {label} 확정
          </button>
          <button type="button" className="secondary" onClick={() => setConfirming(false)}>
            {KIT.cancel}
          </button>
        </div>
      ) : (
        <button
          type="button"
          disabled={!!refusal || action.busy || (self && change)}
          onClick={() => (change ? setConfirming(true) : void save())}
        >
          {label}
        </button>
      )}
    </fieldset>
  );
}
