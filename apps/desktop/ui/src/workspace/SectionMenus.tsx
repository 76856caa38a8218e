// The menus of the sidebar's own sections, unit groups, categories and direct messages, with
// the small dialogs they open. Changes are applied as the server's list events announce them,
// so the sidebar shows them at once.
import { useState } from "react";
import { api, path } from "../contract/api";
import { errorText } from "../contract/errors";
import { hasAny } from "../model/permissions";
import type { NamedItem, Uuid } from "../model/types";
import { useStore } from "../store/store";
import { applyEvent, forSession, invokeAndApply, myPermissions, select, workspace } from "../store/workspace";
import { Dialog, ErrorLine } from "../shell/Popups";
import { showToast } from "../shell/toast";
import { MenuButton, type MenuItem } from "../work/Menu";
import { PersonPicker } from "../people/PersonPicker";
import { dmWith } from "./switcher";
import { categoryMove, categoryOrder, type SidebarSection } from "./sidebar";
import { openView } from "./views";
import { SIDE_MENU as T } from "./texts";

export const SECTION_NAME_MAX = 50;
export const CATEGORY_NAME_MAX = 40;

/** Whether the user manages channels workspace-wide. */
export const useManager = () =>
  useStore(workspace, (s) => hasAny(myPermissions(s), ["MANAGE_CHANNELS", "ADMINISTRATOR"]));

const withItem = (list: readonly NamedItem[], item: NamedItem) =>
  list.some((x) => x.id === item.id) ? list.map((x) => (x.id === item.id ? item : x)) : [...list, item];

/** Creates a sidebar section of the user's own. */
export async function createSection(name: string): Promise<void> {
  const section = await forSession(api<NamedItem>("POST", "/users/@me/sections", { body: { name } }));
  applyEvent({ t: "sections_update", d: withItem(workspace.get().sections, section) });
}

/** Creates a category that every member sees. */
export async function createCategory(name: string): Promise<void> {
  const cat = await forSession(api<NamedItem>("POST", "/categories", { body: { name } }));
  applyEvent({ t: "categories_update", d: withItem(workspace.get().categories, cat) });
}

async function renameSection(id: Uuid, name: string): Promise<void> {
  await forSession(api("PATCH", path`/users/@me/sections/${id}`, { body: { name } }));
  const list = workspace.get().sections;
  applyEvent({ t: "sections_update", d: list.map((x) => (x.id === id ? { ...x, name } : x)) });
}

async function deleteSection(id: Uuid): Promise<void> {
  await forSession(api("DELETE", path`/users/@me/sections/${id}`));
  applyEvent({ t: "sections_update", d: workspace.get().sections.filter((x) => x.id !== id) });
}

async function moveCategory(id: Uuid, dir: -1 | 1): Promise<void> {
  for (const change of categoryMove(workspace.get().categories, id, dir)) {
    await forSession(api("PATCH", path`/categories/${change.id}`, { body: { position: change.position } }));
    const list = workspace.get().categories;
    applyEvent({
      t: "categories_update",
      d: list.map((x) => (x.id === change.id ? { ...x, position: change.position } : x)),
    });
  }
}

async function deleteCategory(id: Uuid): Promise<void> {
  await forSession(api("DELETE", path`/categories/${id}`));
  applyEvent({ t: "categories_update", d: workspace.get().categories.filter((x) => x.id !== id) });
}

/** Runs a request started from a menu; its failure shows in the toast line. */
const fromMenu = (request: () => Promise<unknown>) => () =>
  void request().catch((e: unknown) => showToast({ text: errorText(e) }));

/** Runs a request for a dialog: busy while it runs, its failure kept, the dialog closed on success. */
function useRequest(onClose: () => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = (request: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    request().then(onClose, (e: unknown) => {
      setBusy(false);
      setError(errorText(e));
    });
  };
  return { busy, error, run };
}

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
  const { busy, error, run } = useRequest(onClose);
  const trimmed = name.trim();
  return (
    <Dialog title={title} onClose={onClose}>
      <h2>{title}</h2>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (trimmed && trimmed !== initial) run(() => submit(trimmed));
        }}
      >
        <label>
          {T.name}
          <input value={name} maxLength={max} onChange={(e) => setName(e.currentTarget.value)} />
        </label>
        <ErrorLine text={error} />
        <div className="vq-dialog-actions">
          <button type="button" className="secondary" onClick={onClose}>
            {T.cancel}
          </button>
          <button type="submit" disabled={busy || !trimmed || trimmed === initial}>
            {submitLabel}
          </button>
        </div>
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

function DeleteCategory({ g, onClose }: { g: SidebarSection; onClose: () => void }) {
  const { busy, error, run } = useRequest(onClose);
  const visible = useStore(
    workspace,
    (s) => Object.values(s.channels).filter((c) => c.category_id === g.categoryId).length,
  );
  return (
    <Dialog title={T.deleteCategoryTitle} onClose={onClose}>
      <h2>{T.deleteCategoryTitle}</h2>
      <p>{T.deleteCategoryHint(visible)}</p>
      <ErrorLine text={error} />
      <div className="vq-dialog-actions">
        <button type="button" className="secondary" onClick={onClose}>
          {T.cancel}
        </button>
        <button type="button" disabled={busy} onClick={() => run(() => deleteCategory(g.categoryId!))}>
          {T.deleteCategoryTitle}
        </button>
      </div>
    </Dialog>
  );
}

/** Picking a person opens the conversation with them, an existing one or a new one. */
function NewDm({ onClose }: { onClose: () => void }) {
  const { busy, error, run } = useRequest(onClose);
  const open = (userId: Uuid) =>
    run(async () => {
      const dm = dmWith(workspace.get().channels, userId) ?? (await invokeAndApply("open_dm", { userId }));
      select(dm.id);
    });
  return (
    <Dialog title={T.newDmTitle} onClose={onClose}>
      <h2>{T.newDmTitle}</h2>
      <PersonPicker
        legend={T.people}
        chosen={new Set()}
        onChange={(s) => {
          const [id] = s;
          if (id && !busy) open(id);
        }}
      />
      <ErrorLine text={error} />
      <div className="vq-dialog-actions">
        <button type="button" className="secondary" onClick={onClose}>
          {T.cancel}
        </button>
      </div>
    </Dialog>
  );
}

type Open = "rename" | "newCategory" | "deleteCategory" | "newDm" | null;

/** The menu of one sidebar section, or nothing when the section has none for this user. */
export function SectionMenu({ g, first, last }: { g: SidebarSection; first: boolean; last: boolean }) {
  const manager = useManager();
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const mayDm = useStore(workspace, (s) => hasAny(myPermissions(s), ["START_DMS", "ADMINISTRATOR"]));
  const [open, setOpen] = useState<Open>(null);
  const close = () => setOpen(null);
  const items: MenuItem[] = [];
  if (g.key === "dms") items.push({ label: T.newDm, run: () => setOpen("newDm"), shown: mayDm });
  else if (g.unitId) items.push({ label: T.browse, run: () => openView("browse") });
  else if (g.categoryId && manager) {
    const id = g.categoryId;
    items.push(
      { label: T.up, run: fromMenu(() => moveCategory(id, -1)), shown: !first },
      { label: T.down, run: fromMenu(() => moveCategory(id, 1)), shown: !last },
      { label: T.newCategory, run: () => setOpen("newCategory") },
      { label: T.deleteCategory, run: () => setOpen("deleteCategory") },
    );
  } else if (workspace.get().sections.some((x) => x.id === g.key)) {
    items.push(
      { label: T.rename, run: () => setOpen("rename") },
      { label: T.deleteSection, run: fromMenu(() => deleteSection(g.key)) },
    );
  }
  if (!items.some((i) => i.shown !== false)) return null;
  return (
    <>
      <MenuButton
        className="qm-section-menu"
        data-testid="section-menu"
        data-section={g.key}
        aria-label={T.label(g.title)}
        items={items}
      >
        ⋯
      </MenuButton>
      {open === "rename" && (
        <NameDialog
          title={T.renameTitle}
          initial={g.title}
          max={SECTION_NAME_MAX}
          submitLabel={T.save}
          submit={(name) => renameSection(g.key, name)}
          onClose={close}
        />
      )}
      {open === "newCategory" && <CreateNamed what="category" onClose={close} />}
      {open === "deleteCategory" && <DeleteCategory g={g} onClose={close} />}
      {open === "newDm" && meId && <NewDm onClose={close} />}
    </>
  );
}

/** Categories listed in the sidebar, top to bottom, for the menu's first and last. */
export const shownCategoryIds = (sections: readonly SidebarSection[], cats: readonly NamedItem[]) => {
  const shown = new Set(sections.map((s) => s.categoryId).filter(Boolean));
  return categoryOrder(cats)
    .map((c) => c.id)
    .filter((id) => shown.has(id));
};
