// The workspace views' requests: search pages, the channel directory, a channel's place in the
// sidebar, and the tray's unread counts.
import { expect } from "vitest";
import { contractFamilies } from "./contractTable";
import * as channels from "../../src/data/channels";
import * as reads from "../../src/data/reads";
import * as search from "../../src/data/search";
import { workspace } from "../../src/store/workspace";

const CHANNEL = "0190a1b2-1000-4000-8000-0000000000c1";
const ROOT = "01973c5e-8a00-7000-8000-000000000001";

contractFamilies({
  search: [
    {
      fixture: "message search with operators",
      run: () => search.searchMessages({ q: "from:@김민지 in:#일반 배포", limit: 30, offset: 0 }),
      reads: { messages: [{ content: "배포 일정 공유합니다", author: { name: "김민지" } }] },
      damage: (a) => ({ ...a, messages: [{ ...a.messages[0], author: "김민지" }] }),
    },
    {
      fixture: "file search",
      run: () => search.searchFiles({ q: "회의록", limit: 30, offset: 0 }),
      reads: { files: [{ filename: "회의록.txt", size: 24 }], total: 1 },
      damage: (a) => ({ ...a, total: "1" }),
    },
  ],
  channels: [
    {
      fixture: "channel directory",
      run: async () => {
        const listed = await channels.fetchDirectory();
        return { listed, known: Object.keys(workspace.get().channels).includes(CHANNEL) };
      },
      reads: { listed: expect.arrayContaining([expect.objectContaining({ id: CHANNEL, name: "일반" })]), known: true },
      damage: (a) => ({ channels: a }),
    },
    {
      fixture: "channel placement",
      run: () =>
        channels.putPlacement("0190a1b2-1000-4000-8000-0000000000c2", {
          category_id: "0190a1b2-e000-4000-8000-000000000001",
          anchor_id: null,
          after: false,
        }),
      reads: { name: "개발", category_id: "0190a1b2-e000-4000-8000-000000000001" },
      damage: (a) => [a],
    },
  ],
  unread: [
    {
      fixture: "unread",
      run: async () => {
        await reads.refreshUnread();
        const s = workspace.get();
        return { read: s.reads[CHANNEL], badge: s.threadBadges[ROOT] };
      },
      reads: { read: { mention_count: 1, unread_count: 1 }, badge: [CHANNEL, 2] },
      damage: (a) => ({ ...a, thread_badges: { [ROOT]: [CHANNEL, "2"] } }),
    },
  ],
});
