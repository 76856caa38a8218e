import { useState } from "react";
import { showCategoryOverwrites, useCategoryOverwrites } from "../data/channels";
import { useChange } from "../data/query";
import { toPermissions } from "../model/permissions";
import type { PermissionOverwrite, Uuid } from "../model/types";
import { Dialog } from "../ui/Dialog";
import { ErrorLine } from "../ui/ErrorLine";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { SIDE_MENU } from "./texts";
import { CATEGORY_NAME_MAX, deleteCategory, renameCategory, saveCategoryOverwrite } from "./categories";
import { OverwriteEditor } from "./OverwriteEditor";
import { CATEGORY as T } from "./texts";

export type CategoryTab = "general" | "permissions";

/** Channels in the category that this user can see. */
const useVisibleCount = (categoryId: Uuid) =>
  useStore(workspace, (s) => Object.values(s.channels).filter((c) => c.category_id === categoryId).length);

/** Asks before deleting a category; its channels go back to the general list with their permissions. */
export function DeleteCategory({
  categoryId,
  onClose,
  onDeleted = onClose,
}: {
  categoryId: Uuid;
  onClose: () => void;
  onDeleted?: () => void;
}) {
  const { busy, error, run } = useChange({ done: onDeleted });
  const visible = useVisibleCount(categoryId);
  return (
    <Dialog title={SIDE_MENU.deleteCategoryTitle} onClose={onClose}>
      <h2>{SIDE_MENU.deleteCategoryTitle}</h2>
      <p>{SIDE_MENU.deleteCategoryHint(visible)}</p>
      <ErrorLine text={error} />
      <div className="vq-dialog-actions">
        <button type="button" className="secondary" onClick={onClose}>
          {SIDE_MENU.cancel}
        </button>
        <button type="button" disabled={busy} onClick={() => void run(() => deleteCategory(categoryId))}>
          {SIDE_MENU.deleteCategoryTitle}
        </button>
      </div>
    </Dialog>
  );
}

function General({ categoryId, name, onDeleted }: { categoryId: Uuid; name: string; onDeleted: () => void }) {
  const [value, setValue] = useState(name);
  const [note, setNote] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const visible = useVisibleCount(categoryId);
  const { busy, error, run } = useChange({ done: () => setNote(T.saved) });
  const trimmed = value.trim();
  return (
    <div role="tabpanel" aria-label={T.general}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          setNote(null);
          void run(() => renameCategory(categoryId, trimmed));
        }}
      >
        <label>
          {T.name}
          <input value={value} maxLength={CATEGORY_NAME_MAX} onChange={(e) => setValue(e.currentTarget.value)} />
        </label>
        <button type="submit" disabled={busy || !trimmed || trimmed === name}>
          {T.save}
        </button>
      </form>
      {note && <p role="status">{note}</p>}
      <ErrorLine text={error} />
      <p className="qm-hint">{T.hint(visible)}</p>
      <button type="button" className="secondary" onClick={() => setAsking(true)}>
        {T.delete}
      </button>
      {asking && <DeleteCategory categoryId={categoryId} onClose={() => setAsking(false)} onDeleted={onDeleted} />}
    </div>
  );
}

const hasBits = (o: PermissionOverwrite) => toPermissions(o.allow) !== 0n || toPermissions(o.deny) !== 0n;

function Permissions({ categoryId }: { categoryId: Uuid }) {
  const { data: list, error } = useCategoryOverwrites(categoryId);
  return (
    <div role="tabpanel" aria-label={T.permissions}>
      <p className="qm-hint">
        {T.permIntro[0]}
        <b>{T.permIntro[1]}</b>
        {T.permIntro[2]}
      </p>
      {list && !list.some(hasBits) && <p className="qm-empty">{T.noOverwrites}</p>}
      <ErrorLine text={error} />
      <OverwriteEditor
        overwrites={list}
        onChange={(l) => showCategoryOverwrites(categoryId, l)}
        save={(kind, target, bits) => saveCategoryOverwrite(categoryId, kind, target, bits)}
      />
    </div>
  );
}

/** A category's settings: its name and deletion, and the permission overwrites its channels follow. */
export function CategorySettings({
  categoryId,
  tab: first,
  onClose,
}: {
  categoryId: Uuid;
  tab: CategoryTab;
  onClose: () => void;
}) {
  const cat = useStore(workspace, (s) => s.categories.find((c) => c.id === categoryId));
  const [tab, setTab] = useState<CategoryTab>(first);
  if (!cat) return null;
  const tabs: [CategoryTab, string][] = [
    ["general", T.general],
    ["permissions", T.permissions],
  ];
  return (
    <Dialog title={T.title(cat.name)} onClose={onClose}>
      <h2>{T.title(cat.name)}</h2>
      <div role="tablist">
        {tabs.map(([k, label]) => (
          <button key={k} type="button" role="tab" aria-selected={tab === k} onClick={() => setTab(k)}>
            {label}
          </button>
        ))}
      </div>
      {tab === "general" ? (
        <General categoryId={categoryId} name={cat.name} onDeleted={onClose} />
      ) : (
        <Permissions categoryId={categoryId} />
      )}
      <div className="vq-dialog-actions">
        <button type="button" className="secondary" onClick={onClose}>
          {T.close}
        </button>
      </div>
    </Dialog>
  );
}
