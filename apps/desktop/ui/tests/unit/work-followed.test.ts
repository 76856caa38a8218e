// The followed threads' list and the scheduled messages' order, edit rules and requests.
import { beforeEach, describe, expect, it } from "vitest";
import type { Item } from "../../src/model/events";
import type { Message } from "../../src/model/types";
import { initialWorkspace, workspace } from "../../src/store/workspace";
import { followedThreads, loadFollowedThreads } from "../../src/work/threads";
import {
  deleteScheduled,
  editRefusal,
  localInput,
  saveScheduled,
  scheduledList,
  type Scheduled,
} from "../../src/work/scheduled";
import { installFake } from "./fake";
import { commandCase, gatewayEvent } from "./fixtures";

const roots = commandCase("api_call", "followed threads").answer as Message[];
const [DEPLOY, HELLO] = roots.map((m) => m.id) as [string, string];
const stored = (gatewayEvent("ready").d.scheduled as (Scheduled & Item)[])[0]!;

describe("followed threads", () => {
  it("are read from the server as root messages; no list reads as none", async () => {
    const c = commandCase("api_call", "followed threads");
    const fake = installFake().fixture("api_call", c, { name: "null", answer: null });
    expect(await loadFollowedThreads()).toEqual(roots);
    expect(fake.args("api_call")).toEqual(c.args);
    expect(await loadFollowedThreads()).toEqual([]);
  });

  it("come newest activity first, leave out the ones unfollowed since, and mark the unread", () => {
    const quiet: Message = { ...roots[0]!, id: "01973c5e-8c00-7000-8000-000000000031", thread: null };
    const cases: [string, Record<string, boolean>, Record<string, true>, [string, boolean][]][] = [
      [
        "as read",
        {},
        {},
        [
          [HELLO, false],
          [DEPLOY, false],
        ],
      ],
      [
        "one unread",
        {},
        { [DEPLOY]: true },
        [
          [HELLO, false],
          [DEPLOY, true],
        ],
      ],
      ["one left", { [HELLO]: false, [DEPLOY]: true }, { [HELLO]: true }, [[DEPLOY, false]]],
    ];
    for (const [name, following, unread, want] of cases)
      expect(
        followedThreads(roots, following, unread).map((r) => [r.root.id, r.unread]),
        name,
      ).toEqual(want);
    // without a reply yet, a thread counts from its root's own time
    const withQuiet = followedThreads([{ ...quiet, created_at: "2026-06-01T12:00:00Z" }, ...roots], {}, {});
    expect(withQuiet.map((r) => r.root.id)).toEqual([HELLO, quiet.id, DEPLOY]);
  });
});

describe("scheduled messages", () => {
  beforeEach(() => workspace.replace({ ...initialWorkspace(), scheduled: { [stored.id]: stored } }));

  it("list the next to be sent first", () => {
    const later = { ...stored, id: "0190a1b2-a000-4000-8000-000000000002", send_at: "2026-06-04T00:00:00Z" };
    const sooner = { ...stored, id: "0190a1b2-a000-4000-8000-000000000003", send_at: "2026-06-02T23:00:00Z" };
    const items = { [later.id]: later, [stored.id]: stored, [sooner.id]: sooner };
    expect(scheduledList(items).map((x) => x.id)).toEqual([sooner.id, stored.id, later.id]);
  });

  it("keep the composer's rules for the edited text and time", () => {
    const now = Date.parse("2030-01-01T00:00:00Z");
    const cases: [string, Date | null, string | null][] = [
      ["회의 안내", new Date(now + 60_000), null],
      ["   ", new Date(now + 60_000), "예약할 메시지를 입력하세요"],
      ["/todo 보고서", new Date(now + 60_000), "명령은 예약할 수 없습니다"],
      ["회의 안내", new Date(now), "미래의 시각을 선택하세요"],
      ["회의 안내", new Date(now - 1), "미래의 시각을 선택하세요"],
      ["회의 안내", new Date("not a time"), "미래의 시각을 선택하세요"],
      ["회의 안내", null, "미래의 시각을 선택하세요"],
    ];
    expect(cases.map(([text, at]) => editRefusal(text, at, now))).toEqual(cases.map(([, , want]) => want));
  });

  it("show their time in the field as the user's local minute", () => {
    const at = "2030-01-07T00:30:59Z";
    expect(new Date(localInput(at)).getTime()).toBe(Date.parse("2030-01-07T00:30:00Z"));
    expect(localInput("someday")).toBe("");
  });

  it("send the new text and time and show the server's record", async () => {
    const c = commandCase("api_call", "scheduled message change");
    const fake = installFake().fixture("api_call", c);
    const body = c.args!.body as { content: string; send_at: string };
    await saveScheduled(stored, body.content, new Date(body.send_at));
    expect(fake.args("api_call")).toEqual(c.args);
    expect(workspace.get().scheduled[stored.id]).toEqual(c.answer);
  });

  it("show the change itself when the server answers without a record", async () => {
    installFake().on("api_call", () => ({ ok: null }));
    await saveScheduled(stored, "새 내용", new Date("2030-01-07T00:30:00Z"));
    expect(workspace.get().scheduled[stored.id]).toEqual({
      ...stored,
      content: "새 내용",
      send_at: "2030-01-07T00:30:00.000Z",
    });
  });

  it("leave the list once deleted, and stay when the server refuses", async () => {
    installFake().on("api_call", () => ({ err: "권한이 없습니다" }));
    await expect(deleteScheduled(stored.id)).rejects.toEqual({ message: "권한이 없습니다" });
    expect(workspace.get().scheduled[stored.id]).toEqual(stored);

    const c = commandCase("api_call", "scheduled message delete");
    const fake = installFake().fixture("api_call", c);
    await deleteScheduled(stored.id);
    expect(fake.args("api_call")).toEqual(c.args);
    expect(workspace.get().scheduled).toEqual({});
  });
});
