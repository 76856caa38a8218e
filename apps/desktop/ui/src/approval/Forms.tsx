import { useState } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { Status } from "../ui/kit";
import { useApprovalChange } from "../data/approval";
import { Check, Input, Select } from "../ui/Field";
import { Dialog } from "../ui/Dialog";
import { copyName, fieldErrors, optionLines } from "./check";
import { LineDesigner, emptyLine } from "./Designer";
import { layoutOf } from "./layouts";
import { CATEGORIES, FIELD_KINDS, type ApprovalForm, type ApprovalSettings, type FieldKind } from "./model";
import { saveForm } from "./requests";
import { Sheet } from "./Sheet";

interface EditField {
  label: string;
  kind: FieldKind;
  required: boolean;
  section: string;
  wide: boolean;
  options: string;
}

type Editing = { form: ApprovalForm | null; copy: boolean };

export function FormsArea({ settings }: { settings: ApprovalSettings }) {
  const members = useStore(workspace, (s) => s.members);
  const name = (id: string) => members[id]?.user.display_name ?? "삭제된 사용자";
  const [editing, setEditing] = useState<Editing | null>(null);
  return (
    <section>
      <header className="qw-row">
        <h3>결재 양식 관리</h3>
        <button type="button" onClick={() => setEditing({ form: null, copy: false })}>
          + 양식 추가
        </button>
      </header>
      <ul className="qw-list">
        {settings.forms.map((f) => (
          <li key={f.id}>
            <button type="button" className="link" onClick={() => setEditing({ form: f, copy: false })}>
              {f.name}
            </button>
            <span className="qw-hint">
              {f.category} · {f.kind === "leave" ? "휴가 신청 · " : "일반 결재 · "}
              {f.required_line.length > 0
                ? "결재자\u3000" + f.required_line.map(name).join(" → ")
                : "상신자가 결재선 지정"}
            </span>
            {!f.active && <span className="vq-badge">사용 중지</span>}
            <button type="button" className="secondary" onClick={() => setEditing({ form: f, copy: true })}>
              복사하여 새 양식
            </button>
          </li>
        ))}
      </ul>
      {editing && <FormEditor editing={editing} settings={settings} onClose={() => setEditing(null)} />}
    </section>
  );
}

function FormEditor({
  editing,
  settings,
  onClose,
}: {
  editing: Editing;
  settings: ApprovalSettings;
  onClose: () => void;
}) {
  const src = editing.form;
  const isNew = !src || editing.copy;
  const [name, setName] = useState(src ? (editing.copy ? copyName(src.name) : src.name) : "");
  const [kind, setKind] = useState<"general" | "leave">(src?.kind ?? "general");
  const [category, setCategory] = useState(src?.category ?? "기획문서");
  const [instructions, setInstructions] = useState(src?.instructions ?? "");
  const [body, setBody] = useState(src?.body_template ?? "");
  const [active, setActive] = useState(src?.active ?? true);
  const [required, setRequired] = useState<string[]>(src?.required_line ?? []);
  const [designing, setDesigning] = useState(false);
  const [preview, setPreview] = useState(false);
  const [fields, setFields] = useState<EditField[]>(
    (src?.fields ?? []).map((f) => ({
      label: f.label,
      kind: f.kind,
      required: f.required,
      section: f.section ?? "",
      wide: !!f.wide,
      options: (f.options ?? []).join("\n"),
    })),
  );
  const action = useApprovalChange();
  const errors = fieldErrors(fields.map((f) => ({ label: f.label, kind: f.kind, options: optionLines(f.options) })));
  const setField = (i: number, patch: Partial<EditField>) =>
    setFields((fs) => fs.map((f, j) => (j === i ? { ...f, ...patch } : f)));
  const move = (i: number, by: number) =>
    setFields((fs) => {
      const j = i + by;
      if (j < 0 || j >= fs.length) return fs;
      const n = [...fs];
      [n[i], n[j]] = [n[j]!, n[i]!];
      return n;
    });
  const built = (): ApprovalForm => ({
    id: src && !editing.copy ? src.id : "",
    version: src?.version ?? 1,
    name: name.trim() || "새 결재 양식",
    kind,
    category,
    active,
    instructions,
    fields: fields.map((f) => ({
      label: f.label.trim(),
      kind: f.kind,
      required: f.required,
      section: f.section.trim() || null,
      wide: f.kind === "textarea" || f.wide,
      options: f.kind === "select" ? optionLines(f.options) : undefined,
    })),
    row_fields: editing.copy ? [] : (src?.row_fields ?? []),
    body_template: body,
    required_line: required,
    original_number: editing.copy ? null : (src?.original_number ?? null),
    registered_on: null,
  });
  const save = () =>
    action.run(async () => {
      const f = built();
      await saveForm({
        ...(src && !editing.copy ? { id: src.id, version: src.version } : {}),
        name: f.name,
        kind: f.kind,
        category: f.category,
        active: f.active,
        instructions: f.instructions,
        fields: f.fields.map((x) => ({
          label: x.label,
          kind: x.kind,
          required: x.required,
          section: x.section,
          wide: x.wide,
          ...(x.kind === "select" ? { options: x.options } : {}),
        })),
        body_template: f.body_template,
        required_line: f.required_line,
      });
      onClose();
    });
  if (preview) {
    const f = built();
    return (
      <Dialog form title="양식 미리보기" onClose={() => setPreview(false)} wide>
        <p className="qw-hint">시험 입력은 저장되지 않습니다.</p>
        {f.kind === "leave" && <p className="qw-hint">실제 신청 시 휴가 종류, 기간과 유형별 추가 항목이 표시됩니다.</p>}
        <PreviewSheet form={f} />
        <button type="button" onClick={() => setPreview(false)}>
          편집으로 돌아가기
        </button>
      </Dialog>
    );
  }
  return (
    <Dialog form title={isNew ? "새 결재 양식" : "결재 양식 수정"} onClose={onClose} wide>
      {editing.copy && (
        <p className="qw-note">입력 항목과 결재선을 복사했습니다. 원본 전용 계산과 증빙 규칙은 적용되지 않습니다.</p>
      )}
      {!editing.copy && src?.original_number === 17 && (
        <p className="qw-hint">임신기간, 단축 예정일 및 근무 시각 5개 항목은 필수입니다.</p>
      )}
      <Input label="양식 이름" maxLength={60} value={name} onChange={setName} />
      <Select
        label="결재 유형"
        value={kind}
        disabled={!!src && !editing.copy}
        onChange={(v) => setKind(v as "general" | "leave")}
        options={[
          ["general", "일반 결재"],
          ["leave", "휴가 신청"],
        ]}
      />
      <Select
        label="문서 분류"
        value={category}
        onChange={setCategory}
        options={CATEGORIES.map((c) => [c, c] as const)}
      />
      <Input label="작성 안내" multiline maxLength={2000} value={instructions} onChange={setInstructions} />
      <fieldset>
        <legend>추가 입력 항목</legend>
        {fields.map((f, i) => (
          <div key={i} className="qw-form-field" data-testid="form-field">
            <span>{i + 1}</span>
            <Input label="항목 이름" maxLength={60} value={f.label} onChange={(v) => setField(i, { label: v })} />
            <Select
              label="입력 유형"
              value={f.kind}
              onChange={(v) => setField(i, { kind: v as FieldKind })}
              options={FIELD_KINDS}
            />
            <Check label="필수" checked={f.required} onChange={(v) => setField(i, { required: v })} />
            <button type="button" className="secondary" onClick={() => move(i, -1)}>
              항목 위로
            </button>
            <button type="button" className="secondary" onClick={() => move(i, 1)}>
              항목 아래로
            </button>
            <button type="button" className="secondary" onClick={() => setFields((fs) => fs.filter((_, j) => j !== i))}>
              항목 삭제
            </button>
            <Input
              label="구역 이름 (선택)"
              maxLength={40}
              value={f.section}
              onChange={(v) => setField(i, { section: v })}
              hint="같은 구역 이름을 입력하면 항목이 한 표에 모입니다. 구역을 비우면 기본 배치를 사용합니다."
            />
            <Check
              label="한 줄 전체 사용"
              checked={f.kind === "textarea" || f.wide}
              disabled={f.kind === "textarea"}
              onChange={(v) => setField(i, { wide: v })}
            />
            {f.kind === "select" && (
              <Input
                label="선택지"
                multiline
                placeholder="선택지를 한 줄에 하나씩 입력하세요"
                value={f.options}
                onChange={(v) => setField(i, { options: v })}
              />
            )}
            {errors[i] && <p className="qw-error">{errors[i]}</p>}
          </div>
        ))}
        <button
          type="button"
          disabled={fields.length >= 20}
          onClick={() =>
            setFields((fs) => [
              ...fs,
              { label: "", kind: "text", required: false, section: "", wide: false, options: "" },
            ])
          }
        >
          + 항목 추가
        </button>
      </fieldset>
      <Input label="본문 기본 문구" multiline maxLength={20000} value={body} onChange={setBody} />
      <fieldset>
        <legend>필수 결재선</legend>
        <button type="button" className="secondary" onClick={() => setDesigning(!designing)}>
          {required.length > 0 ? `${required.length}명 지정됨` : "자율 지정 · 필수 결재자 설정하기"}
        </button>
        <p className="qw-hint">
          비워 두면 상신자가 직접 지정합니다. 필수 결재자는 이 양식을 본인이 상신할 수 없습니다.
        </p>
        {designing && (
          <LineDesigner
            line={{ ...emptyLine(), approvers: required }}
            onChange={(l) => setRequired([...l.approvers])}
            approversOnly
            lines={settings.lines}
          />
        )}
      </fieldset>
      <Check label="새 문서 작성에 사용" checked={active} onChange={setActive} />
      <p className="qw-hint">변경 사항은 이후 상신하는 문서에 적용됩니다. 사용을 중지해도 기존 문서는 유지됩니다.</p>
      <Status error={action.error} />
      <div className="vq-dialog-actions">
        <button type="button" className="secondary" onClick={() => setPreview(true)}>
          미리보기
        </button>
        <button type="button" disabled={errors.some((e) => e !== null) || action.busy} onClick={() => void save()}>
          양식 저장
        </button>
      </div>
    </Dialog>
  );
}

function PreviewSheet({ form }: { form: ApprovalForm }) {
  const [rows, setRows] = useState<Record<string, string>[]>([{}]);
  const [body, setBody] = useState(form.body_template);
  return (
    <Sheet
      form={form}
      layout={layoutOf(form)}
      fields={form.fields}
      rows={rows}
      onRows={setRows}
      body={body}
      onBody={setBody}
    />
  );
}
