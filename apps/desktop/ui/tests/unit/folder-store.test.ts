import { describe, expect, it, vi } from "vitest";

class MemoryStorage {
  private m = new Map<string, string>();
  getItem(k: string) {
    return this.m.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    this.m.set(k, v);
  }
  removeItem(k: string) {
    this.m.delete(k);
  }
}
const storage = new MemoryStorage();
vi.stubGlobal("localStorage", storage);

const { workspace } = await import("../../src/store/workspace");
const { folderStore, loadFolders, noteUse, reloadFolders } = await import("../../src/workspace/folderStore");
const { foldersKey, setArchived, saveRules, DEFAULT_RULES } = await import("../../src/channels/tidy");

const ME = "0190a1b2-0000-4000-8000-00000000a001";
const A = "0190a1b2-0000-4000-8000-0000000000c1";
const B = "0190a1b2-0000-4000-8000-0000000000c2";

describe("the channel manager and the sidebar share one folder record", () => {
  it("keeps what the manager archived and the rules it saved when the sidebar saves next", () => {
    workspace.set({
      serverUrl: "https://chat.example",
      me: { user: { id: ME } } as never,
      channels: { [B]: { id: B, kind: "text" } } as never,
    });
    loadFolders();
    const key = foldersKey("https://chat.example", ME);
    expect(folderStore.get().key).toBe(key);

    expect(setArchived(storage as unknown as Storage, key, [A], true, 1000)).toBe(true);
    expect(saveRules(storage as unknown as Storage, key, { ...DEFAULT_RULES, frequent: 3 })).toBe(true);
    reloadFolders();
    noteUse(B); // the sidebar's next save

    const stored = JSON.parse(storage.getItem(key)!) as {
      rules: { frequent: number };
      usage: Record<string, { archived?: boolean }>;
    };
    expect(stored.usage[A]?.archived).toBe(true);
    expect(stored.rules.frequent).toBe(3);
    expect(stored.usage[B]).toBeDefined();
  });
});
