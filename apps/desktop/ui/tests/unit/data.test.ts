// Each data module reads the contract's example answers, and refuses an answer of the wrong
// shape where it enters, with the error the native side gives for a reply it cannot read.
import { contractFamilies } from "./contractTable";
import * as assistant from "../../src/data/assistant";
import * as approval from "../../src/data/approval";
import * as conversation from "../../src/data/conversation";
import * as work from "../../src/data/work";
import { markUnreadAt, saveMessage } from "../../src/conversation/messageActions";
import { workspace } from "../../src/store/workspace";
import type { Message } from "../../src/model/types";

const JOB = "0190a1b2-a000-4000-8000-000000000001";
const FILE = "00000000-0000-4000-8000-0000000000f1";
const CHANNEL = "0190a1b2-1000-4000-8000-0000000000c1";
const DOCUMENT = "0190a1b2-4000-4000-8000-000000000001";
const VOICE = "0190a1b2-1000-4000-8000-0000000000e1";
const PERSON = "0190a1b2-0000-4000-8000-000000000002";
const NOTE = "0190a1b2-f200-4000-8000-000000000001";
const LINE = "0190a1b2-f300-4000-8000-000000000001";
const message = (id: string): Message => ({
  id,
  channel_id: CHANNEL,
  author: { name: "김민지", is_bot: false },
  content: "",
  created_at: "2026-06-02T09:00:00Z",
});

contractFamilies({
  assistant: [
    {
      fixture: "knowledge documents",
      run: () => assistant.fetchKnowledgeDocs(),
      // the fixture's list is searched; the assistant's manager lists every document
      sameRequest: false,
      reads: [
        { title: "출장비 규정", status: "ready", chars: 0 },
        { title: "휴가 신청서", status: "processing" },
      ],
      damage: (a) => [a[0], { ...a[1], size: "8 KB", chars: "0" }],
    },
    {
      fixture: "briefing settings",
      run: () => assistant.fetchBriefing(),
      reads: { enabled: true, send_at: "08:30", weekdays_only: true },
      damage: (a) => ({ ...a, enabled: "yes" }),
    },
    {
      fixture: "assistant usage",
      run: () => assistant.fetchUsage(30),
      reads: { features: [{ feature: "channel_ask", requests: 12 }, { feature: "compose_fix_fix" }] },
      damage: (a) => ({ ...a, features: [{ ...a.features[0], requests: "12" }] }),
    },
    {
      fixture: "file text",
      run: () => assistant.fetchFileText(FILE),
      reads: { text: "데모 서버의 예시 본문입니다.", truncated: false },
      damage: (a) => ({ ...a, text: 7 }),
    },
    {
      fixture: "assistant suggestions",
      run: () => assistant.loadSuggestionList(CHANNEL),
      reads: [{ kind: "event", title: "고객사 미팅", start: "2026-06-05T05:00:00Z", location: "본사 3층" }],
      damage: (a) => [{ ...a[0], all_day: "no" }],
    },
    {
      fixture: "live meeting note",
      run: () => assistant.noteApi.live(VOICE),
      reads: { status: "live", starter_name: "김민지" },
      damage: (a) => [a],
    },
    {
      fixture: "meeting note translation",
      run: () => assistant.noteApi.translate(NOTE, "en", [LINE]),
      reads: { translations: [{ line_id: LINE }] },
      damage: () => ({ translations: "A sample caption" }),
    },
    {
      fixture: "assistant job done",
      run: () => assistant.jobApi.read(JOB),
      reads: { status: "done", cached: true },
      damage: () => ["done"],
    },
  ],
  approval: [
    {
      fixture: "approval settings",
      run: () => approval.fetchSettings(),
      reads: { forms: [{ name: "업무 협조 요청", kind: "general" }] },
      damage: (a) => ({ ...a, forms: a.forms[0] }),
    },
    {
      fixture: "approval documents waiting",
      run: () => approval.fetchDocuments("inbox", "", 0),
      reads: { more: false },
      damage: (a) => ({ ...a, items: ["협조-2026-0012"] }),
    },
    {
      fixture: "approval document",
      run: () => approval.fetchDocument(DOCUMENT),
      reads: { document_no: "협조-2026-0012" },
      damage: (a) => [a],
    },
    {
      fixture: "approval evidence",
      run: () => approval.fetchEvidence(DOCUMENT),
      reads: { content_type: "application/pdf", data: "JVBERi0xLjQKJSVFT0YK" },
      damage: (a) => ({ ...a, data: [37, 80] }),
    },
    {
      fixture: "leave preview",
      run: () => approval.leavePreview("annual", "2027-01-14", "2027-01-18"),
      reads: { units: 6, periods: [{ year: 2026, units: 6, available: 24 }], exclusions: { weekends: 2 } },
      damage: (a) => ({ ...a, exclusions: { ...a.exclusions, holidays: { "2026-06-03": 3 } } }),
    },
    {
      fixture: "leave balances",
      run: () => approval.fetchLeaveReport(2026, false),
      reads: { year: 2026, today: "2027-01-01" },
      damage: (a) => ({ ...a, year: "2026" }),
    },
    {
      fixture: "approvals switched on",
      run: () => approval.fetchApprovalStatus(),
      reads: { enabled: true, pending: 0 },
      damage: (a) => ({ ...a, pending: "3" }),
    },
  ],
  conversation: [
    {
      fixture: "read receipts",
      run: () => conversation.fetchReceipts(message("01973c5e-8a00-7000-8000-000000000001")),
      reads: [
        { userId: PERSON, read: true },
        { userId: "0190a1b2-0000-4000-8000-000000000003", read: false },
      ],
      damage: (a) => [{ ...a[0], read: "yes" }],
    },
    {
      fixture: "message report",
      run: async () => ({
        duplicate: await conversation.reportMessage(
          message("01973c5e-8c00-7000-8000-000000000003"),
          "spam",
          "같은 홍보 글이 반복해서 올라옵니다.",
        ),
      }),
      reads: { duplicate: false },
      damage: () => ({ duplicate: "no" }),
    },
    {
      fixture: "button press",
      run: async () => {
        await conversation.reportPress(message("01973c5e-8b00-7000-8000-000000000002"), "approve");
        return workspace.get().ephemeral[CHANNEL];
      },
      reads: [{ id: "01973c5e-8d00-7000-8000-000000000031" }],
      damage: (a) => ({ ...a, author: a.author.name }),
    },
    {
      fixture: "saved item add",
      run: async () => {
        await saveMessage(message("01973c5e-8b00-7000-8000-000000000002"));
        return workspace.get().saved["0190a1b2-9000-4000-8000-000000000002"];
      },
      // the menu sends the reminder time too (none here)
      sameRequest: false,
      reads: { message_id: "01973c5e-8b00-7000-8000-000000000002" },
      damage: (a) => ({ ...a, id: 2 }),
    },
    {
      fixture: "read mark",
      run: async () => {
        await markUnreadAt(message("01973c5e-8b00-7000-8000-000000000002"));
        return workspace.get().reads[CHANNEL];
      },
      // marking unread forces the mark back
      sameRequest: false,
      reads: { last_read_id: "01973c5e-8b00-7000-8000-000000000002", mention_count: 0 },
      damage: (a) => ({ ...a, mention_count: "0" }),
    },
    {
      fixture: "moderator removed",
      run: async () => {
        await conversation.releaseManager(VOICE, PERSON);
        return workspace.get().channelMod[VOICE];
      },
      reads: { channel_id: VOICE, moderators: [] },
      damage: (a) => ({ ...a, channel_id: 1 }),
    },
  ],
  work: [
    {
      fixture: "activity",
      run: () => work.fetchActivity(null),
      reads: { items: [{ kind: "mention", actor_id: PERSON }], has_more: false },
      damage: (a) => ({ ...a, items: [{ ...a.items[0], created_at: null }] }),
    },
  ],
});
