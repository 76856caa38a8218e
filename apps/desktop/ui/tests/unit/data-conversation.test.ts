// The conversation's requests against the contract's examples: polls, ladders, attachments kept
// longer, slash commands, read marks, and the changes of the message menu and the composer.
import { contractTable, fixtureBody } from "./contractTable";
import * as conversation from "../../src/data/conversation";
import { readOne } from "../../src/data/reads";
import { closePoll, loadBallot, vote } from "../../src/conversation/poll";
import { ladderResult } from "../../src/conversation/ladder";
import { extendRetention } from "../../src/conversation/retention";
import { toggleReaction } from "../../src/conversation/reactions";
import { addTaskFor, hideMessages, setBlocked, unsaveMessage } from "../../src/conversation/messageActions";
import { workspace } from "../../src/store/workspace";
import type { Channel, Message } from "../../src/model/types";

const CHANNEL = "0190a1b2-1000-4000-8000-0000000000c1";
const ME = "0190a1b2-0000-4000-8000-000000000001";
const PERSON = "0190a1b2-0000-4000-8000-000000000002";
const POLL = { id: "01973c5e-8e00-7000-8000-000000000041", channel_id: CHANNEL };
const LADDER = { id: "01973c5e-8e00-7000-8000-000000000042", channel_id: CHANNEL };
const ATTACHMENT = "0190a1b2-4000-4000-8000-000000000001";
const message = (id: string, extra: Partial<Message> = {}): Message => ({
  id,
  channel_id: CHANNEL,
  author: { name: "김민지", is_bot: false },
  content: "",
  created_at: "2026-06-02T09:00:00Z",
  ...extra,
});

contractTable(
  "conversation",
  [
    {
      fixture: "poll ballot",
      run: () => loadBallot(POLL),
      reads: { poll: { title: "점심 메뉴", counts: [0, 1], version: 2 }, mine: [1], voters: [[], [ME]] },
      damage: (a) => ({ ...a, my_choices: "1" }),
    },
    {
      fixture: "poll vote",
      run: () => vote(POLL, [1]),
      reads: { mine: [1], voters: [[], [ME]] },
      damage: (a) => ({ ...a, voters: [[], [7]] }),
    },
    {
      fixture: "poll close",
      run: () => closePoll(POLL),
      reads: { poll: { closed: true, participants: 1 } },
      damage: (a) => [a],
    },
    {
      fixture: "ladder result",
      run: () => ladderResult(LADDER, 0, 1),
      reads: { slot: 1, prize: "당번" },
      damage: (a) => ({ ...a, slot: "1" }),
    },
    {
      fixture: "attachment retention extended",
      run: () => extendRetention(ATTACHMENT, { expires_at: "2026-08-31T02:00:00Z", extensions: 0 }),
      reads: { expires_at: "2026-09-30T02:00:00Z", extensions: 1 },
      damage: (a) => ({ ...a, expires_at: 1790000000 }),
    },
    {
      fixture: "slash command",
      run: async () => {
        await conversation.runSlashCommand(CHANNEL, fixtureBody("slash command"));
        return workspace.get().ephemeral[CHANNEL];
      },
      reads: [{ id: "01973c5e-8d00-7000-8000-000000000031" }],
      damage: (a) => ({ ...a, content: null }),
    },
    {
      fixture: "read mark",
      run: () => {
        const last = "01973c5e-8b00-7000-8000-000000000002";
        workspace.set({
          reads: { [CHANNEL]: { channel_id: CHANNEL, last_message_id: last, last_read_id: null, mention_count: 0 } },
        });
        return readOne({ kind: "dm", channel: { id: CHANNEL } as Channel, count: 1 });
      },
      reads: { channel_id: CHANNEL, mention_count: 0 },
      damage: (a) => ({ ...a, last_read_id: 2 }),
    },
  ],
  [
    { fixture: "poll", run: () => conversation.postChatTool(CHANNEL, fixtureBody("poll")) },
    {
      fixture: "message with a file",
      run: () => conversation.postMessage(CHANNEL, fixtureBody("message with a file")),
    },
    { fixture: "reaction on", run: () => toggleReaction(message("01973c5e-8a00-7000-8000-000000000001"), "👍", ME) },
    {
      fixture: "reaction off",
      run: () =>
        toggleReaction(
          message("01973c5e-8a00-7000-8000-000000000001", {
            reactions: [{ emoji: "👍", user_ids: [ME] }],
          } as Partial<Message>),
          "👍",
          ME,
        ),
    },
    { fixture: "messages hide", run: () => hideMessages(CHANNEL, ["01973c5e-8b00-7000-8000-000000000002"]) },
    {
      fixture: "saved item remove",
      run: () => {
        const id = "0190a1b2-9000-4000-8000-000000000001";
        const messageId = "01973c5e-8a00-7000-8000-000000000001";
        workspace.set((s) => ({ saved: { ...s.saved, [id]: { id, message_id: messageId, channel_id: CHANNEL } } }));
        return unsaveMessage(message(messageId));
      },
    },
    { fixture: "task from a message", run: () => addTaskFor(message("01973c5e-8a00-7000-8000-000000000001")) },
    { fixture: "block", run: () => setBlocked(PERSON, true) },
    { fixture: "unblock", run: () => setBlocked(PERSON, false) },
  ],
);
