import { describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "./memoryStorage";

const storage = new MemoryStorage();
vi.stubGlobal("localStorage", storage);

const { workspace } = await import("../../src/store/workspace");
const { archiveChannel, folderStore, loadFolders, noteUse, setFolderRules } = await import("../../src/store/folders");
const { foldersKey, DEFAULT_RULES } = await import("../../src/model/folders");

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

    // the channel manager's writes
    expect(archiveChannel([A], true)).toBe(true);
    expect(setFolderRules({ ...DEFAULT_RULES, frequent: 3 })).toBe(true);
    noteUse(B); // the sidebar's next save

    const stored = JSON.parse(storage.getItem(key)!) as {
      rules: { frequent: number };
      usage: Record<string, { archived?: boolean }>;
    };
    expect(stored.usage[A]?.archived).toBe(true);
    expect(stored.rules.frequent).toBe(3);
    expect(stored.usage[B]).toBeDefined();
  });

  it("stores the rules beside the usage under the server and user, and says when storage refused", () => {
    const key = foldersKey("https://qm.example", "u1");
    expect(key).toBe("qm.channelFolders.v1.https://qm.example.u1");
    storage.setItem(key, JSON.stringify({ rules: DEFAULT_RULES, usage: { c1: { since: 1, counts: {} } } }));
    workspace.set({ serverUrl: "https://qm.example", me: { user: { id: "u1" } } as never });
    loadFolders();
    expect(setFolderRules({ ...DEFAULT_RULES, frequent: 3 })).toBe(true);
    expect(JSON.parse(storage.getItem(key)!)).toEqual({
      rules: { ...DEFAULT_RULES, frequent: 3 },
      usage: { c1: { since: 1, counts: {} } },
    });

    const setItem = vi.spyOn(storage, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    expect(archiveChannel(["c1"], true)).toBe(false);
    setItem.mockRestore();
    expect(folderStore.get().usage.c1?.archived).toBe(true); // kept for this session
    expect(folderStore.get().sessionOnly).toBe(true);
  });
});
