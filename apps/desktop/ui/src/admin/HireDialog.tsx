// Hiring: a new member's account with a temporary password, contacts, grade and hire date.
import { useState } from "react";
import { call } from "../contract/commands";
import { reloadEmployment } from "../data/admin";
import { useChange } from "../data/query";
import { ConfirmFooter } from "../ui/Button";
import { Dialog } from "../ui/Dialog";
import { Input } from "../ui/Field";
import { Status } from "../ui/kit";
import { KIT } from "../ui/texts";
import { ADMIN, MEMBERS as T } from "./texts";

const orNull = (v: string) => (v.trim() === "" ? null : v.trim());

type Key = "name" | "username" | "email" | "password" | "phone" | "mobile" | "grade" | "hire";
const EMPTY: Record<Key, string> = {
  name: "",
  username: "",
  email: "",
  password: "",
  phone: "",
  mobile: "",
  grade: "",
  hire: "",
};
const F = T.form;
const FIELDS: ({ key: Key } & Omit<Parameters<typeof Input>[0], "value" | "onChange">)[] = [
  { key: "name", label: F.name, required: true, maxLength: 64 },
  { key: "username", label: F.username, required: true, maxLength: 32 },
  { key: "email", label: F.email, required: true, type: "email" },
  { key: "password", label: F.password, required: true, type: "password" },
  { key: "phone", label: F.phone, maxLength: 40, placeholder: F.phonePlaceholder },
  { key: "mobile", label: F.mobile, maxLength: 40, placeholder: F.phonePlaceholder, hint: T.contactNote },
  { key: "grade", label: F.grade, maxLength: 40, placeholder: F.gradePlaceholder },
  { key: "hire", label: F.hire, type: "date", min: "1900-01-01", max: "2200-12-31" },
];

export function HireDialog({ onClose }: { onClose: () => void }) {
  const [f, setF] = useState(EMPTY);
  const set = (k: Key) => (v: string) => setF((x) => ({ ...x, [k]: v }));
  const action = useChange({ taken: ADMIN.nameTaken });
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
      await reloadEmployment();
      setF((x) => ({ ...x, password: "" }));
      return T.created(created);
    });
  return (
    <Dialog form title={T.hireTitle} onClose={onClose}>
      {FIELDS.map(({ key, ...field }) => (
        <Input key={key} {...field} value={f[key]} onChange={set(key)} />
      ))}
      <Status error={action.error} note={action.note} />
      <ConfirmFooter
        action={action.busy ? T.hiring : T.hireTitle}
        cancel={KIT.close}
        busy={action.busy}
        ready={!!ready}
        onCancel={onClose}
        onConfirm={() => void submit()}
      />
    </Dialog>
  );
}
