import { describe, expect, it } from "vitest";
import type { Member } from "../../src/model/types";
import { ladderTool, playerNames, pollTool, type PollForm } from "../../src/conversation/chatTools";
import { TOOL_ERRORS } from "../../src/conversation/texts";

const NOW = Date.parse("2026-06-01T12:00:00");
const poll = (extra: Partial<PollForm> = {}): PollForm => ({
  title: "회식 날짜",
  options: ["월", "화"],
  multiple: false,
  anonymous: true,
  deadline: "",
  ...extra,
});

describe("poll checks, in order", () => {
  it.each([
    ["a blank title", poll({ title: "  ", options: ["", ""] }), TOOL_ERRORS.noTitle],
    ["a blank option", poll({ options: ["월", " "] }), TOOL_ERRORS.emptyOption],
    ["options differing only in case", poll({ options: ["Pizza", "pizza "] }), TOOL_ERRORS.sameOption],
    ["a deadline now", poll({ deadline: "2026-06-01T12:00" }), TOOL_ERRORS.pastDeadline],
    [
      "a blank option before a past deadline",
      poll({ options: ["", "화"], deadline: "2020-01-01T00:00" }),
      TOOL_ERRORS.emptyOption,
    ],
  ])("refuses %s", (_name, form, error) => {
    expect(pollTool(form, NOW)).toEqual({ error });
  });

  it("sends trimmed text and the deadline as an ISO time", () => {
    expect(
      pollTool(poll({ title: " 점심 ", options: [" 국수", "밥 "], multiple: true, deadline: "2026-06-01T13:30" }), NOW),
    ).toEqual({
      kind: "poll",
      title: "점심",
      options: ["국수", "밥"],
      multiple: true,
      anonymous: true,
      deadline: new Date("2026-06-01T13:30").toISOString(),
    });
    expect(pollTool(poll(), NOW)).toMatchObject({ deadline: null });
  });
});

describe("ladder checks", () => {
  it.each([
    ["a blank name", ["민지", ""], ["커피", ""], TOOL_ERRORS.emptyName],
    ["names differing only in case", ["Kim", "kim"], ["커피", ""], TOOL_ERRORS.sameName],
    ["every result blank", ["민지", "준호"], ["", " "], TOOL_ERRORS.oneResult],
    ["a result equal to the pass", ["민지", "준호"], ["통과", ""], TOOL_ERRORS.oneResult],
  ])("refuses %s", (_name, players, prizes, error) => {
    expect(ladderTool({ title: "", players, prizes })).toEqual({ error });
  });

  it("reads blank results as a pass and a blank title as the tool's name", () => {
    expect(ladderTool({ title: " ", players: ["민지", "준호", "서연"], prizes: ["커피 사기"] })).toEqual({
      kind: "ladder",
      title: "사다리타기",
      players: ["민지", "준호", "서연"],
      prizes: ["커피 사기", "통과", "통과"],
    });
  });
});

describe("ladder names from the members", () => {
  const member = (id: string, name: string, extra: Partial<Member> = {}): Member => ({
    user: { id, username: id, display_name: name, is_bot: false },
    role_ids: [],
    online: true,
    is_disabled: false,
    profile: { away: false },
    ...extra,
  });

  it("names people by display name, by user name where two share one, and leaves out bots and disabled people", () => {
    const bot = member("bot", "알림봇", { user: { id: "bot", username: "bot", display_name: "알림봇", is_bot: true } });
    expect(
      playerNames([
        member("kim1", "김민지"),
        member("park", "박준호"),
        member("kim2", "김민지"),
        bot,
        member("old", "퇴사자", { is_disabled: true }),
      ]),
    ).toEqual(["@kim1", "박준호", "@kim2"]);
  });

  it("refuses more than twelve and fewer than two", () => {
    const many = Array.from({ length: 13 }, (_, i) => member(`u${i}`, `사람${i}`));
    expect(playerNames(many)).toEqual({ error: TOOL_ERRORS.tooMany });
    expect(playerNames(many.slice(0, 12))).toHaveLength(12);
    expect(playerNames([member("a", "혼자")])).toEqual({ error: TOOL_ERRORS.tooFew });
  });
});
