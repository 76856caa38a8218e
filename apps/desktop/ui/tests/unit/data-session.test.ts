// The session's requests for every screen: threads, member lists, read marks, the start-up reads
// of hidden conversations and blocked people, and the transfer consent record.
import { contractFamilies } from "./contractTable";
import * as session from "../../src/data/session";

const CHANNEL = "0190a1b2-1000-4000-8000-0000000000c1";
const ROOT = "01973c5e-8a00-7000-8000-000000000001";
const [ME, OTHER] = ["0190a1b2-0000-4000-8000-000000000001", "0190a1b2-0000-4000-8000-000000000002"];

contractFamilies({
  conversations: [
    {
      fixture: "thread as a list",
      run: () => session.fetchThread(CHANNEL, ROOT),
      reads: [{ content: "주제에 답합니다", thread_id: ROOT }],
      damage: (a) => [{ ...a[0], content: null }],
    },
    {
      fixture: "thread wrapped",
      run: () => session.fetchThread(CHANNEL, ROOT),
      reads: { messages: [{ content: "주제에 답합니다" }] },
      damage: (a) => ({ ...a, messages: a.messages[0] }),
    },
    {
      fixture: "channel members as ids",
      run: () => session.fetchMembers(CHANNEL),
      reads: [ME, OTHER],
      damage: (a) => [a[0], 2],
    },
    {
      fixture: "channel members as objects",
      run: () => session.fetchMembers(CHANNEL),
      reads: [{ user_id: ME }, { user_id: OTHER }],
      damage: (a) => ({ members: a }),
    },
    {
      fixture: "read mark",
      run: () => session.postReadMark(CHANNEL, "01973c5e-8b00-7000-8000-000000000002"),
      reads: { last_read_id: "01973c5e-8b00-7000-8000-000000000002", unread_count: 0 },
      damage: (a) => ({ ...a, last_read_id: 2 }),
    },
  ],
  "start-up": [
    {
      fixture: "hidden direct messages",
      run: () => session.fetchHidden(),
      reads: { "0190a1b2-1000-4000-8000-0000000000d1": "01973c5e-8c00-7000-8000-000000000003" },
      damage: () => "0190a1b2-1000-4000-8000-0000000000d1",
    },
    {
      fixture: "blocked people",
      run: () => session.fetchBlocked(),
      reads: [OTHER],
      damage: (a) => [{ ...a[0], user_id: null }],
    },
  ],
  consent: [
    {
      fixture: "transfer consent",
      run: () => session.fetchConsent(),
      reads: { terms_accepted: true, push: true, ai: false },
      damage: (a) => [a],
    },
    {
      fixture: "transfer consent change",
      run: () =>
        session.putConsent({
          user_id: ME,
          terms_version: "terms-2026-11-01-1",
          terms_accepted: true,
          push_version: "push-2026-12-15-1",
          push: false,
          ai_version: "ai-2026-12-14-1",
          ai: true,
        }),
      reads: { push: false, ai: true },
      damage: () => "saved",
    },
  ],
});
