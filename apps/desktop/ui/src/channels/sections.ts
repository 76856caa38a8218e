// The user's own sidebar sections: creating, renaming and deleting one, applied as the server's
// list event announces the change so the sidebar shows it at once.
import { patchSection, postSection, removeSection } from "../data/channels";
import type { NamedItem, Uuid } from "../model/types";
import { applyEvent, workspace } from "../store/workspace";
import { withItem } from "./categories";

export const SECTION_NAME_MAX = 50;

/** Creates a sidebar section of the user's own. */
export async function createSection(name: string): Promise<NamedItem> {
  const section = await postSection(name);
  applyEvent({ t: "sections_update", d: withItem(workspace.get().sections, section) });
  return section;
}

export async function renameSection(id: Uuid, name: string): Promise<void> {
  await patchSection(id, name);
  const list = workspace.get().sections;
  applyEvent({ t: "sections_update", d: list.map((x) => (x.id === id ? { ...x, name } : x)) });
}

export async function deleteSection(id: Uuid): Promise<void> {
  await removeSection(id);
  applyEvent({ t: "sections_update", d: workspace.get().sections.filter((x) => x.id !== id) });
}
