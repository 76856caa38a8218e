// The small dialogs of the sidebar menus that ask for one name.
import { useState } from "react";
import { Dialog } from "../ui/Dialog";
import { ErrorLine } from "../ui/ErrorLine";
import { useChange } from "../data/query";
import { CATEGORY_NAME_MAX, createCategory } from "./categories";
import { createSection, SECTION_NAME_MAX } from "./sections";
import { SIDE_MENU as T } from "./texts";
import { ConfirmFooter } from "../ui/Button";

/** A dialog asking for one name. */
export function NameDialog({
  title,
  initial = "",
  max,
  submit,
  submitLabel,
  onClose,
}: {
  title: string;
  initial?: string;
  max: number;
  submit: (name: string) => Promise<unknown>;
  submitLabel: string;
  onClose: () => void;
}) {
  const [name, setName] = useState(initial);
  const { busy, error, run } = useChange({ done: onClose });
  const trimmed = name.trim();
  return (
    <Dialog title={title} onClose={onClose}>
      <h2>{title}</h2>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (trimmed && trimmed !== initial) void run(() => submit(trimmed));
        }}
      >
        <label>
          {T.name}
          <input value={name} maxLength={max} onChange={(e) => setName(e.currentTarget.value)} />
        </label>
        <ErrorLine text={error} />
        <ConfirmFooter action={submitLabel} onCancel={onClose} busy={busy} ready={!!trimmed && trimmed !== initial} />
      </form>
    </Dialog>
  );
}

const CREATE = {
  section: { title: T.newSectionTitle, max: SECTION_NAME_MAX, submit: createSection },
  category: { title: T.newCategoryTitle, max: CATEGORY_NAME_MAX, submit: createCategory },
} as const;

/** The dialog that creates a section of the user's own or a category for everyone. */
export function CreateNamed({ what, onClose }: { what: keyof typeof CREATE; onClose: () => void }) {
  const c = CREATE[what];
  return <NameDialog title={c.title} max={c.max} submitLabel={T.create} submit={c.submit} onClose={onClose} />;
}
