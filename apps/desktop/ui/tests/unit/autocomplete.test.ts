import { describe, expect, it } from "vitest";
import {
  initialOf,
  insertMention,
  mentionAt,
  mentionCandidates,
  rankCandidates,
  rankText,
} from "../../src/conversation/autocomplete";
import { combine } from "../../src/model/permissions";
import type { Member } from "../../src/model/types";

describe("ranking one text", () => {
  it.each([
    ["김철수", "김철수", 0],
    ["김철수", "김철", 1],
    ["김철수", "철수", 2],
    ["Minji.Kim", "MINJI", 1],
    ["김철수", "ㄱㅊㅅ", 3],
    ["김철수", "ㄱㅊ", 4],
    ["김철수", "ㅊㅅ", 5],
    ["김철수", "김ㅊ", 4],
    ["김철수", "ㄴㅊ", null],
    ["김철수", "박", null],
    ["minji", "ㅁ", null],
  ])("%s against %s → %s", (text, typed, want) => {
    expect(rankText(text, typed)).toBe(want);
  });

  it("reads a syllable's initial consonant", () => {
    expect(["가", "깨", "힣", "a", "ㄱ"].map(initialOf)).toEqual(["ㄱ", "ㄲ", "ㅎ", null, null]);
  });
});

const person = (id: string, display: string, username: string, extra: Partial<Member> = {}): Member => ({
  user: { id, username, display_name: display, is_bot: false },
  role_ids: [],
  online: true,
  is_disabled: false,
  profile: { away: false, title: "매니저" },
  ...extra,
});
const members = {
  me: person("me", "김민지", "minji.kim"),
  a: person("a", "김철수", "cs.kim"),
  b: person("b", "최가을", "autumn"),
  c: person("c", "박준호", "junho.park"),
  d: person("d", "퇴사자", "gone", { is_disabled: true }),
};
const groups = { g: { id: "g", handle: "dev", name: "개발팀", member_ids: ["a", "c"] } };

describe("mention candidates", () => {
  const all = (perms = 0n) => mentionCandidates({ members, groups, meId: "me", permissions: perms });
  const names = (typed: string, perms = 0n) => rankCandidates(all(perms), typed).map((c) => c.label);

  it("lists active members but the user, groups, and the broadcasts only with MENTION_EVERYONE", () => {
    expect(all().map((c) => [c.label, c.detail])).toEqual([
      ["김철수", "@cs.kim · 매니저"],
      ["최가을", "@autumn · 매니저"],
      ["박준호", "@junho.park · 매니저"],
      ["@dev", "개발팀 · 2명"],
    ]);
    expect(all(combine("MENTION_EVERYONE")).map((c) => c.label)).toContain("@here");
  });

  it.each([
    ["an initial at the start (김철수, 개발팀) before one elsewhere (최가을)", "ㄱ", ["@dev", "김철수", "최가을"]],
    ["a user name prefix", "jun", ["박준호"]],
    ["a group by name or handle", "개발", ["@dev"]],
    ["containing beats initials", "철", ["김철수"]],
    ["nothing typed lists all by name", "", ["@dev", "김철수", "박준호", "최가을"]],
  ])("%s", (_n, typed, want) => {
    expect(names(typed)).toEqual(want);
  });

  it("ranks 김철수 for ㄱㅊ as an initial match at the start", () => {
    expect(names("ㄱㅊ")).toEqual(["김철수"]);
  });

  it("broadcasts match only by prefix", () => {
    const perms = combine("MENTION_EVERYONE");
    expect(names("he", perms)).toEqual(["@here"]);
    expect(names("ere", perms)).toEqual([]);
  });

  it.each([
    ["offered by prefix while the assistant is on", true, members, "ai", ["@ai"]],
    ["matched only by prefix, like the broadcasts", true, members, "i", ["김철수"]],
    ["not offered while the assistant is off", false, members, "ai", []],
    [
      "not offered when a member holds the name",
      true,
      { ...members, x: person("x", "에이아이", "AI") },
      "ai",
      ["에이아이"],
    ],
  ])("@ai is %s", (_n, on, people, typed, want) => {
    const got = mentionCandidates({ members: people, groups: {}, meId: "me", permissions: 0n, assistant: on });
    expect(rankCandidates(got, typed).map((c) => c.label)).toEqual(want);
  });
});

describe("the @ word at the caret and inserting the choice", () => {
  it.each([
    ["@", 1, { start: 0, typed: "" }],
    ["안녕 @김ㅊ", 6, { start: 3, typed: "김ㅊ" }],
    ["mail@host", 9, null],
    ["@a b", 4, null],
    ["(@jun", 5, { start: 1, typed: "jun" }],
  ])("%j at %i", (text, caret, want) => {
    expect(mentionAt(text, caret)).toEqual(want);
  });

  it.each([
    ["@ju", 3, "@junho.park ", 12],
    ["@ju 다음", 3, "@junho.park 다음", 11],
    ["@ju, 다음", 3, "@junho.park, 다음", 11],
  ])("%j → %j", (text, caret, want, wantCaret) => {
    expect(insertMention(text, caret, 0, "junho.park")).toEqual({ text: want, caret: wantCaret });
  });
});
