// The menus of the sidebar's own sections, unit groups, categories and direct messages, with
// the small dialogs they open. Changes are applied as the server's list events announce them,
// so the sidebar shows them at once.
import { useState } from "react";
import { errorText } from "../contract/errors";
import type { CreateWhat } from "../store/slots";
import { CreateChannel } from "../channels/CreateChannel";
import { CategorySettings, DeleteCategory, type CategoryTab } from "../channels/CategorySettings";
import { moveCategory } from "../channels/categories";
import { CreateNamed, NameDialog } from "../channels/NameDialog";
import { deleteSection, renameSection, SECTION_NAME_MAX } from "../channels/sections";
import { useChange } from "../data/query";
import { managesChannels } from "../channels/create";
import { groupMenu, type GroupItem, type GroupKind } from "../channels/menus";
import { MENU, SIDE_MENU as T } from "../channels/texts";
import type { NamedItem, Uuid } from "../model/types";
import { useStore } from "../store/store";
import { myPermissions, openDm, workspace } from "../store/workspace";
import { Dialog } from "../ui/Dialog";
import { ErrorLine } from "../ui/ErrorLine";
import { showToast } from "../store/toast";
import { MenuDropButton, type MenuItem } from "../ui/Menu";
import { PersonPicker } from "../ui/PersonPicker";
import { type SidebarSection } from "../workspace/sidebar";
import { categoryOrder } from "../model/channels";
import { openView } from "../store/nav";

/** Whether the user manages channels workspace-wide. */
export const useManager = () => useStore(workspace, (s) => managesChannels(myPermissions(s)));

/** Runs a request started from a menu; its failure shows in the toast line. */
const fromMenu = (request: () => Promise<unknown>) => () =>
  void request().catch((e: unknown) => showToast({ text: errorText(e) }));

/** Picking a person opens the conversation with them, an existing one or a new one. */
function NewDm({ onClose }: { onClose: () => void }) {
  const { busy, error, run } = useChange({ done: onClose });
  const open = (userId: Uuid) =>
    void run(async () => {
      await openDm(userId);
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
  const viewer = useStore(workspace, (s) => s.me?.user.id ?? null);
  const perms = useStore(workspace, (s) => myPermissions(s));
  const units = useStore(workspace, (s) => s.orgUnits);
  const isSection = useStore(workspace, (s) => s.sections.some((x) => x.id === g.key));
  const [open, setOpen] = useState<Open>(null);
  const [create, setCreate] = useState<CreateWhat | null>(null);
  const [settings, setSettings] = useState<CategoryTab | null>(null);
  const close = () => setOpen(null);
  const group: GroupKind =
    g.key === "dms"
      ? { kind: "dms" }
      : g.key === "voice"
        ? { kind: "voice" }
        : g.unitId
          ? { kind: "unit", unitId: g.unitId }
          : g.categoryId
            ? { kind: "category", first, last }
            : isSection
              ? { kind: "section" }
              : { kind: "other" };
  const unitId = g.unitId ?? null;
  const categoryId = g.categoryId ?? null;
  const actions: Record<GroupItem, MenuItem> = {
    newDm: { label: T.newDm, run: () => setOpen("newDm") },
    createVoice: {
      label: MENU.createVoice,
      run: () => setCreate({ kind: "voice", categoryId }),
    },
    addToUnit: { label: MENU.addToUnit, run: () => setCreate({ kind: "text", variant: "unit", unitId }) },
    addVoiceToUnit: { label: MENU.addVoiceToUnit, run: () => setCreate({ kind: "voice", variant: "unit", unitId }) },
    browse: { label: T.browse, run: () => openView("browse") },
    create: { label: MENU.create, run: () => setCreate({ kind: "text", categoryId }) },
    categorySettings: { label: MENU.categorySettings, run: () => setSettings("general") },
    categoryPermissions: { label: MENU.categoryPermissions, run: () => setSettings("permissions") },
    up: { label: T.up, run: fromMenu(() => moveCategory(categoryId!, -1)) },
    down: { label: T.down, run: fromMenu(() => moveCategory(categoryId!, 1)) },
    newCategory: { label: T.newCategory, run: () => setOpen("newCategory") },
    deleteCategory: { label: T.deleteCategory, run: () => setOpen("deleteCategory") },
    rename: { label: T.rename, run: () => setOpen("rename") },
    deleteSection: { label: T.deleteSection, run: fromMenu(() => deleteSection(g.key)) },
  };
  const items = groupMenu(group, { perms, meId: viewer, units }).map((k) => actions[k]);
  if (items.length === 0) return null;
  return (
    <>
      <MenuDropButton
        className="qm-section-menu"
        data-testid="section-menu"
        data-section={g.key}
        aria-label={T.label(g.title)}
        items={items}
      >
        ⋯
      </MenuDropButton>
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
      {open === "deleteCategory" && g.categoryId && <DeleteCategory categoryId={g.categoryId} onClose={close} />}
      {open === "newDm" && viewer && <NewDm onClose={close} />}
      {create && <CreateChannel what={create} onClose={() => setCreate(null)} />}
      {settings && g.categoryId && (
        <CategorySettings categoryId={g.categoryId} tab={settings} onClose={() => setSettings(null)} />
      )}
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
