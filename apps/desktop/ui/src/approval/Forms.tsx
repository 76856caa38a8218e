import { useState } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { Status } from "../ui/kit";
import { NAME_TAKEN } from "../data/approval";
import { useChange } from "../data/query";
import { Check, Input, Select } from "../ui/Field";
import { Dialog } from "../ui/Dialog";
import { copyName, fieldErrors, optionLines } from "./check";
import { LineDesigner, emptyLine } from "./Designer";
import { layoutOf } from "./layouts";
import { CATEGORIES, FIELD_KINDS, type ApprovalForm, type ApprovalSettings, type FieldKind } from "./model";
import { saveForm } from "./requests";
import { Sheet } from "./Sheet";
import { A, FORMS } from "./texts";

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
  const name = (id: string) => members[id]?.user.display_name ?? A.deletedUser;
  const [editing, setEditing] = useState<Editing | null>(null);
  return (
    <section>
      <header className="qw-row">
        <h3>{FORMS.title}</h3>
        <button type="button" onClick={() => setEditing({ form: null, copy: false })}>
          {FORMS.add}
        </button>
      </header>
      <ul className="qw-list">
        {settings.forms.map((f) => (
          <li key={f.id}>
            <button type="button" className="link" onClick={() => setEditing({ form: f, copy: false })}>
              {f.name}
            </button>
            <span className="qw-hint">
              {f.category} · {f.kind === "leave" ? FORMS.leaveKind : FORMS.generalKind}
              {f.required_line.length > 0
                ? FORMS.approversLine + f.required_line.map(name).join(" → ")
                : FORMS.requesterLine}
            </span>
            {!f.active && <span className="vq-badge">{FORMS.inactive}</span>}
            <button type="button" className="secondary" onClick={() => setEditing({ form: f, copy: true })}>
              {FORMS.copy}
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
  const [category, setCategory] = useState<string>(src?.category ?? CATEGORIES[0]);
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
  const action = useChange({ taken: NAME_TAKEN });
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
    name: name.trim() || FORMS.newName,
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
      <Dialog form title={FORMS.previewTitle} onClose={() => setPreview(false)} wide>
        <p className="qw-hint">{FORMS.trialNotSaved}</p>
        {f.kind === "leave" && <p className="qw-hint">{FORMS.leavePreview}</p>}
        <PreviewSheet form={f} />
        <button type="button" onClick={() => setPreview(false)}>
          {FORMS.backToEdit}
        </button>
      </Dialog>
    );
  }
  return (
    <Dialog form title={isNew ? FORMS.newName : FORMS.editTitle} onClose={onClose} wide>
      {editing.copy && <p className="qw-note">{FORMS.copied}</p>}
      {!editing.copy && src?.original_number === 17 && <p className="qw-hint">{FORMS.shorterHoursRequired}</p>}
      <Input label={FORMS.name} maxLength={60} value={name} onChange={setName} />
      <Select
        label={FORMS.kind}
        value={kind}
        disabled={!!src && !editing.copy}
        onChange={(v) => setKind(v as "general" | "leave")}
        options={[
          ["general", FORMS.general],
          ["leave", FORMS.leave],
        ]}
      />
      <Select
        label={FORMS.category}
        value={category}
        onChange={setCategory}
        options={CATEGORIES.map((c) => [c, c] as const)}
      />
      <Input label={FORMS.instructions} multiline maxLength={2000} value={instructions} onChange={setInstructions} />
      <fieldset>
        <legend>{FORMS.fields}</legend>
        {fields.map((f, i) => (
          <div key={i} className="qw-form-field" data-testid="form-field">
            <span>{i + 1}</span>
            <Input label={FORMS.fieldName} maxLength={60} value={f.label} onChange={(v) => setField(i, { label: v })} />
            <Select
              label={FORMS.fieldKind}
              value={f.kind}
              onChange={(v) => setField(i, { kind: v as FieldKind })}
              options={FIELD_KINDS}
            />
            <Check label={FORMS.required} checked={f.required} onChange={(v) => setField(i, { required: v })} />
            <button type="button" className="secondary" onClick={() => move(i, -1)}>
              {FORMS.up}
            </button>
            <button type="button" className="secondary" onClick={() => move(i, 1)}>
              {FORMS.down}
            </button>
            <button type="button" className="secondary" onClick={() => setFields((fs) => fs.filter((_, j) => j !== i))}>
              {FORMS.remove}
            </button>
            <Input
              label={FORMS.section}
              maxLength={40}
              value={f.section}
              onChange={(v) => setField(i, { section: v })}
              hint={FORMS.sectionHint}
            />
            <Check
              label={FORMS.wide}
              checked={f.kind === "textarea" || f.wide}
              disabled={f.kind === "textarea"}
              onChange={(v) => setField(i, { wide: v })}
            />
            {f.kind === "select" && (
              <Input
                label={FORMS.options}
                multiline
                placeholder={FORMS.optionsPlaceholder}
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
          {FORMS.addField}
        </button>
      </fieldset>
      <Input label={FORMS.bodyTemplate} multiline maxLength={20000} value={body} onChange={setBody} />
      <fieldset>
        <legend>{FORMS.requiredLine}</legend>
        <button type="button" className="secondary" onClick={() => setDesigning(!designing)}>
          {required.length > 0 ? FORMS.named(required.length) : FORMS.freeLine}
        </button>
        <p className="qw-hint">{FORMS.requiredLineHint}</p>
        {designing && (
          <LineDesigner
            line={{ ...emptyLine(), approvers: required }}
            onChange={(l) => setRequired([...l.approvers])}
            approversOnly
            lines={settings.lines}
          />
        )}
      </fieldset>
      <Check label={FORMS.active} checked={active} onChange={setActive} />
      <p className="qw-hint">{FORMS.appliesLater}</p>
      <Status error={action.error} />
      <div className="vq-dialog-actions">
        <button type="button" className="secondary" onClick={() => setPreview(true)}>
          {FORMS.preview}
        </button>
        <button type="button" disabled={errors.some((e) => e !== null) || action.busy} onClick={() => void save()}>
          {FORMS.save}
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
