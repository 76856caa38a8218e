// The user's channel folder organisation for this session: read from local storage when the
// session starts, saved on every change; a failed save keeps it for this session only.
import { createStore } from "./store";
import type { Uuid } from "../model/types";
import { env, workspace } from "./workspace";
import {
  DEFAULT_RULES,
  foldersKey,
  type FolderRules,
  parseFolders,
  recordUse,
  setArchived,
  syncUsage,
  type FolderStore,
} from "../model/folders";

export const folderStore = createStore<FolderStore & { key: string | null; sessionOnly: boolean }>({
  rules: DEFAULT_RULES,
  usage: {},
  key: null,
  sessionOnly: false,
});

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/** Makes sure the organisation is that of the signed-in user on this server. */
export function loadFolders(): void {
  const s = workspace.get();
  if (!s.me) return;
  const key = foldersKey(s.serverUrl, s.me.user.id);
  if (folderStore.get().key === key) return;
  folderStore.replace({ ...parseFolders(storage()?.getItem(key) ?? null), key, sessionOnly: false });
}

/** Stores the next organisation; false when storage refused it (kept for this session). */
function save(next: FolderStore): boolean {
  const cur = folderStore.get();
  if (next.usage === cur.usage && next.rules === cur.rules) return !cur.sessionOnly;
  let sessionOnly = cur.sessionOnly;
  try {
    if (cur.key) storage()?.setItem(cur.key, JSON.stringify({ rules: next.rules, usage: next.usage }));
  } catch {
    sessionOnly = true;
  }
  folderStore.replace({ ...cur, rules: next.rules, usage: next.usage, sessionOnly });
  return !sessionOnly;
}

/** Opening or writing in a channel counts as a use of it. */
export function noteUse(channelId: Uuid): void {
  loadFolders();
  if (workspace.get().channels[channelId]?.kind !== "text") return;
  save(recordUse(folderStore.get(), channelId, env.now()));
}

/** Keeps the usage in step with the text channels the user belongs to. */
export function syncFolders(joined: readonly Uuid[]): void {
  loadFolders();
  save(syncUsage(folderStore.get(), joined, env.now()));
}

/** Moves channels into the archive folder, or back out of it; false when storage refused. */
export function archiveChannel(channelId: Uuid | readonly Uuid[], on: boolean): boolean {
  loadFolders();
  const ids = typeof channelId === "string" ? [channelId] : channelId;
  const now = env.now();
  return save(ids.reduce<FolderStore>((s, id) => setArchived(s, id, on, now), folderStore.get()));
}

/** Replaces the folder rules; false when storage refused. */
export function setFolderRules(rules: FolderRules): boolean {
  loadFolders();
  return save({ ...folderStore.get(), rules });
}
