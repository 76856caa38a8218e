import {
  patchCategory,
  postCategory,
  putCategoryOverwrite,
  removeCategory,
  removeCategoryOverwrite,
} from "../data/channels";
import type { NamedItem, PermissionOverwrite, Uuid } from "../model/types";
import { applyEvent, workspace } from "../store/workspace";
import { categoryMove } from "../model/channels";
import { saveOverwrite, type Bits } from "./overwrites";

// Categories group channels for everyone; their permission overwrites apply to the channels
// kept in step with them. Every change is applied as the server's list event would announce
// it, so the sidebar shows it at once.

export const CATEGORY_NAME_MAX = 40;

export const withItem = (list: readonly NamedItem[], item: NamedItem) =>
  list.some((x) => x.id === item.id) ? list.map((x) => (x.id === item.id ? item : x)) : [...list, item];

const patchLocal = (id: Uuid, change: Partial<NamedItem>) =>
  applyEvent({
    t: "categories_update",
    d: workspace.get().categories.map((x) => (x.id === id ? { ...x, ...change } : x)),
  });

/** Creates a category that every member sees. */
export async function createCategory(name: string): Promise<void> {
  const cat = await postCategory(name);
  applyEvent({ t: "categories_update", d: withItem(workspace.get().categories, cat) });
}

export async function renameCategory(id: Uuid, name: string): Promise<void> {
  await patchCategory(id, { name });
  patchLocal(id, { name });
}

export async function moveCategory(id: Uuid, dir: -1 | 1): Promise<void> {
  for (const change of categoryMove(workspace.get().categories, id, dir)) {
    await patchCategory(change.id, { position: change.position });
    patchLocal(change.id, { position: change.position });
  }
}

export async function deleteCategory(id: Uuid): Promise<void> {
  await removeCategory(id);
  applyEvent({ t: "categories_update", d: workspace.get().categories.filter((x) => x.id !== id) });
}

/** Stores one target's overwrite of a category, as `saveOverwrite` does. */
export const saveCategoryOverwrite = (id: Uuid, kind: PermissionOverwrite["kind"], target: Uuid, bits: Bits) =>
  saveOverwrite(
    { put: (k, t, wire) => putCategoryOverwrite(id, k, t, wire), remove: (k, t) => removeCategoryOverwrite(id, k, t) },
    kind,
    target,
    bits,
  );
