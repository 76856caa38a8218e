// The user's channel folder organisation for this session: read from local storage when the
// session starts, saved on every change; a failed save keeps it for this session only.
import { createStore } from "../store/store";
import type { Uuid } from "../model/types";
import { env, workspace } from "../store/workspace";
import {
  DEFAULT_RULES,
  foldersKey,
  parseFolders,
  recordUse,
  setArchived,
  syncUsage,
  type FolderStore,
} from "./folders";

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

/** Reads the organisation again after a writer outside this store (the channel manager)
 * changed what local storage holds, so that the next save keeps that change. */
export function reloadFolders(): void {
  const key = folderStore.get().key;
  if (key) folderStore.replace({ ...parseFolders(storage()?.getItem(key) ?? null), key, sessionOnly: false });
}

function save(next: FolderStore): void {
  const cur = folderStore.get();
  if (next.usage === cur.usage && next.rules === cur.rules) return;
  let sessionOnly = cur.sessionOnly;
  try {
    if (cur.key) storage()?.setItem(cur.key, JSON.stringify({ rules: next.rules, usage: next.usage }));
  } catch {
    sessionOnly = true;
  }
  folderStore.replace({ ...cur, rules: next.rules, usage: next.usage, sessionOnly });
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

/** Moves a channel into the archive folder, or back out of it. */
export function archiveChannel(channelId: Uuid, on: boolean): void {
  loadFolders();
  save(setArchived(folderStore.get(), channelId, on, env.now()));
}
