// Where an answer must hold an object, a list or a null there is a damaged answer: it is refused
// where it enters, with the error for a reply that cannot be read, whichever module's schema
// reads it; a sound answer reads as before.
import { beforeEach, describe, expect, it } from "vitest";
import type { GenericSchema } from "valibot";
import { installFake, type FakeTransport } from "./fake";
import { commandCase } from "./fixtures";
import * as admin from "../../src/data/admin";
import * as approval from "../../src/data/approval";
import * as assistant from "../../src/data/assistant";
import * as conversation from "../../src/data/conversation";
import * as work from "../../src/data/work";
import { checked, queryClient } from "../../src/data/query";

const APP = { id: "a1", name: "배포봇", intents: 3 };
const MESSAGE = {
  id: "m1",
  channel_id: "c1",
  author: { user_id: "u1", name: "김민지", is_bot: false },
  content: "안녕하세요",
  created_at: "2026-01-05T09:00:00Z",
};
const BRIEFING = { enabled: true, send_at: "07:30:00", weekdays_only: false };
const SETTINGS = { forms: [], lines: [], leave_fields: { annual: [] }, receipt_ai: true };

/** A schema of a module, an answer it reads, that answer damaged, and where the refusal points. */
const CASES: [string, GenericSchema, unknown, unknown, RegExp][] = [
  ["an app given as a list", admin.App, APP, [APP], /^잘못된 응답: an object was expected/],
  ["an app given as null", admin.App, APP, null, /^잘못된 응답: /],
  ["a report page given as a list", admin.ReportPage, { items: [] }, [], /^잘못된 응답: an object/],
  ["the approval settings as a list", approval.SettingsAnswer, SETTINGS, [SETTINGS], /^잘못된 응답: an object/],
  [
    "the leave fields as a list",
    approval.SettingsAnswer,
    SETTINGS,
    { ...SETTINGS, leave_fields: [[]] },
    /^잘못된 응답: leave_fields: an object/,
  ],
  ["the approval status as a list", approval.ApprovalStatus, null, [], /^잘못된 응답: an object/],
  ["a message as a list", conversation.MessageRecord, MESSAGE, [MESSAGE], /^잘못된 응답: an object/],
  [
    "a message's author as a list",
    conversation.MessageRecord,
    MESSAGE,
    { ...MESSAGE, author: [MESSAGE.author] },
    /^잘못된 응답: author: an object/,
  ],
  [
    "a message's author as null",
    conversation.MessageRecord,
    MESSAGE,
    { ...MESSAGE, author: null },
    /^잘못된 응답: author: /,
  ],
  ["the activity page as a list", work.ActivityPage, { items: [], has_more: false }, [], /^잘못된 응답: an object/],
  ["the briefing settings as a list", assistant.BriefingSettings, BRIEFING, [BRIEFING], /^잘못된 응답: an object/],
];

describe("an answer holding a list or null where an object belongs", () => {
  it.each(CASES)("refuses %s", (_name, schema, _sound, damaged, refusal) => {
    expect(() => checked(schema, damaged)).toThrow(
      expect.objectContaining({ code: "network", message: expect.stringMatching(refusal) }),
    );
  });

  it.each(CASES)("still reads the sound answer beside %s", (_name, schema, sound) => {
    expect(() => checked(schema, sound)).not.toThrow();
  });

  it("reads a sound answer into what the schema makes of it", () => {
    expect(checked(assistant.BriefingSettings, BRIEFING)).toEqual({ ...BRIEFING, send_at: "07:30" });
    expect(checked(approval.ApprovalStatus, null)).toEqual({ enabled: false, pending: 0 });
    expect(checked(admin.ReportPage, { items: [{ id: "r1" }, { reason: "no id" }] }).items).toMatchObject([
      { id: "r1", reason: "" },
    ]);
  });
});

describe("a request whose answer holds a list for an object", () => {
  let fake: FakeTransport;
  beforeEach(() => {
    fake = installFake();
    queryClient.clear();
  });

  it("fails with the error for an unreadable reply", async () => {
    const example = commandCase("api_call", "relay settings");
    fake.fixture("api_call", example);
    await expect(admin.fetchRelay()).resolves.toBeTruthy();
    fake.on("api_call", () => ({ ok: [example.answer] }));
    await expect(admin.fetchRelay()).rejects.toMatchObject({
      code: "network",
      message: expect.stringMatching(/^잘못된 응답: an object was expected/),
    });
  });
});
