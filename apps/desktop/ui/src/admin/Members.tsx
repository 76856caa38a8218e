import { useMemo, useState } from "react";
import { call } from "../contract/commands";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { BulkEdit } from "./BulkEdit";
import { Employment as EmploymentPanel } from "./EmploymentPanel";
import { employmentState } from "./employment";
import { Status, toggled, Search } from "../ui/kit";
import { useAction } from "../data/load";
import { useEmployment, type Employment } from "../data/admin";
import { Check, Input, Select } from "../ui/Field";
import { Dialog } from "../ui/Dialog";
import { KIT } from "../ui/texts";
import { people, type Person } from "../model/person";

const T = {
  search: "이름, 아이디, 이메일, 부서, 직급, 직책 검색",
  states: [
    ["", "전체"],
    ["재직", "재직"],
    ["계정 정지", "계정 정지"],
    ["퇴사", "퇴사"],
  ] as const,
  stateLabel: "재직 상태 필터",
  none: "미등록",
  hire: "+ 입사 등록",
  bulk: "일괄 수정",
  refresh: "새로고침",
  hireTitle: "입사 등록",
  hiring: "등록 중…",
  contactNote: "입력한 연락처는 사내 프로필에 공개됩니다.",
  created: (name: string) => `${name} 계정을 만들었습니다. 초기 비밀번호를 전달해 주세요.`,
  manage: (p: Person) => `사원관리 · ${p.name} (@${p.username})`,
  roles: "역할",
  saveRoles: "역할 저장",
  rolesSaved: "역할을 저장했습니다",
  profileSaved: "직급·직책과 연락처를 저장했습니다",
  save: "저장",
  password: "새 비밀번호",
  passwordButton: "비밀번호 초기화",
  passwordShort: "비밀번호는 8자 이상 입력하세요.",
  passwordSaved: "비밀번호를 바꿨습니다. 모든 기기에서 로그아웃됩니다.",
  // the employment list holds only the members within the manager's reach
  outOfReach: "관리할 수 없는 사원입니다.",
} as const;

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
    if (state && !e && state !== "재직") return false;
    if (!query) return true;
    return [p.name, p.username, p.email, p.department, p.grade, p.title].some((v) => v.toLowerCase().includes(query));
  });
  return (
    <section>
      <div className="qw-row">
        <Search label={T.search} value={q} onChange={setQ} />
        <Select label={T.stateLabel} value={state} onChange={setState} options={T.states} />
        <button type="button" onClick={() => setHiring(true)}>
          {T.hire}
        </button>
        <button type="button" onClick={() => setBulk(true)} disabled={shown.length === 0}>
          {T.bulk}
        </button>
        <button type="button" className="secondary" onClick={employment.reload}>
          {T.refresh}
        </button>
      </div>
      {employment.loading && !employment.data && <p>{KIT.loading}</p>}
      <Status error={employment.error} />
      <ul className="qw-list" aria-label="사원 목록">
        {shown.map((p) => {
          const e = records.get(p.id);
          return (
            <li key={p.id} data-testid="member-row" data-user-id={p.id}>
              <button type="button" className="link" onClick={() => setManaged(p)}>
                {p.name}
              </button>
              <span>@{p.username}</span>
              <span>{p.department}</span>
              <span>{p.grade}</span>
              <span>{e ? employmentState(e) : ""}</span>
              <span>입사 {e?.hire_date ?? T.none}</span>
              {e?.resignation_date && <span>퇴사 {e.resignation_date}</span>}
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

const INFO_FIELDS = [
  ["job_grade", "직급", 40],
  ["title", "직책", 80],
  ["phone", "전화번호", 40],
  ["mobile", "휴대전화", 40],
] as const;

const orNull = (v: string) => (v.trim() === "" ? null : v.trim());

function HireDialog({ onClose }: { onClose: () => void }) {
  const [f, setF] = useState({
    name: "",
    username: "",
    email: "",
    password: "",
    phone: "",
    mobile: "",
    grade: "",
    hire: "",
  });
  const set = (k: keyof typeof f) => (v: string) => setF((x) => ({ ...x, [k]: v }));
  const action = useAction();
  const ready = f.name.trim() && f.username.trim() && f.email.trim() && f.password;
  const submit = () =>
    action.run(async () => {
      const answer = await call("create_user", {
        req: {
          email: f.email.trim(),
          username: f.username.trim(),
          display_name: f.name.trim(),
          password: f.password,
          temporary_password: true,
          job_grade: orNull(f.grade),
          phone: orNull(f.phone),
          mobile: orNull(f.mobile),
          hire_date: orNull(f.hire),
        },
      });
      const created = (answer as { user?: { display_name?: string } } | null)?.user?.display_name ?? f.name.trim();
      setF((x) => ({ ...x, password: "" }));
      return T.created(created);
    });
  return (
    <Dialog form title={T.hireTitle} onClose={onClose}>
      <Input label="이름" required value={f.name} onChange={set("name")} maxLength={64} />
      <Input label="아이디 (영문)" required value={f.username} onChange={set("username")} maxLength={32} />
      <Input label="이메일" required type="email" value={f.email} onChange={set("email")} />
      <Input
        label="임시 비밀번호 (영문·숫자 6자 또는 8자 이상, 첫 로그인 시 변경)"
        required
        type="password"
        value={f.password}
        onChange={set("password")}
      />
      <Input
        label="전화번호 (선택)"
        value={f.phone}
        onChange={set("phone")}
        maxLength={40}
        placeholder="010-0000-0000"
      />
      <Input
        label="휴대전화 번호 (선택)"
        value={f.mobile}
        onChange={set("mobile")}
        maxLength={40}
        placeholder="010-0000-0000"
        hint={T.contactNote}
      />
      <Input label="직급 (선택)" value={f.grade} onChange={set("grade")} maxLength={40} placeholder="예) 대리" />
      <Input
        label="입사일 (선택)"
        type="date"
        min="1900-01-01"
        max="2200-12-31"
        value={f.hire}
        onChange={set("hire")}
      />
      <Status error={action.error} note={action.note} />
      <div className="vq-dialog-actions">
        <button type="button" className="secondary" onClick={onClose}>
          {KIT.close}
        </button>
        <button type="button" disabled={!ready || action.busy} onClick={() => void submit()}>
          {action.busy ? T.hiring : "입사 등록"}
        </button>
      </div>
    </Dialog>
  );
}

function ManageDialog({
  person: p,
  employment,
  onClose,
}: {
  person: Person;
  employment: Employment | null;
  onClose: () => void;
}) {
  const roles = useStore(workspace, (s) => s.roles);
  const assignable = Object.values(roles)
    .filter((r) => !r.is_default && !r.managed_by)
    .sort((a, b) => b.position - a.position);
  const [roleIds, setRoleIds] = useState(() => new Set(p.roleIds));
  const [info, setInfo] = useState({ job_grade: p.grade, title: p.title, phone: p.phone, mobile: p.mobile });
  const [password, setPassword] = useState("");
  const rolesAction = useAction();
  const infoAction = useAction();
  const pwAction = useAction();
  const current = { job_grade: p.grade, title: p.title, phone: p.phone, mobile: p.mobile };
  const changed = Object.fromEntries(
    Object.entries(info).filter(([k, v]) => v.trim() !== current[k as keyof typeof current].trim()),
  );
  return (
    <Dialog form title={T.manage(p)} onClose={onClose}>
      <fieldset>
        <legend>{T.roles}</legend>
        {assignable.map((r) => (
          <Check
            key={r.id}
            label={r.name}
            checked={roleIds.has(r.id)}
            onChange={(on) => setRoleIds((s) => toggled(s, r.id, on))}
          />
        ))}
        <button
          type="button"
          disabled={rolesAction.busy}
          onClick={() =>
            void rolesAction.run(async () => {
              await call("set_user_roles", { userId: p.id, roleIds: [...roleIds] });
              return T.rolesSaved;
            })
          }
        >
          {T.saveRoles}
        </button>
        <Status error={rolesAction.error} note={rolesAction.note} />
      </fieldset>
      <fieldset>
        {INFO_FIELDS.map(([key, label, limit]) => (
          <Input
            key={key}
            label={label}
            value={info[key]}
            maxLength={limit}
            onChange={(v) => setInfo((x) => ({ ...x, [key]: v }))}
          />
        ))}
        <button
          type="button"
          disabled={infoAction.busy || Object.keys(changed).length === 0}
          onClick={() =>
            void infoAction.run(async () => {
              await call("update_user", {
                userId: p.id,
                req: Object.fromEntries(Object.entries(changed).map(([k, v]) => [k, v.trim()])),
              });
              return T.profileSaved;
            })
          }
        >
          {T.save}
        </button>
        <Status error={infoAction.error} note={infoAction.note} />
      </fieldset>
      <fieldset>
        <Input label={T.password} type="password" value={password} onChange={setPassword} />
        <button
          type="button"
          disabled={pwAction.busy || password === ""}
          onClick={() =>
            void pwAction.run(async () => {
              if (password.length < 8) throw new Error(T.passwordShort);
              await call("update_user", { userId: p.id, req: { password } });
              setPassword("");
              return T.passwordSaved;
            })
          }
        >
          {T.passwordButton}
        </button>
        <Status error={pwAction.error} note={pwAction.note} />
      </fieldset>
      {employment && <EmploymentPanel person={p} record={employment} />}
    </Dialog>
  );
}
