import { describe, expect, it } from "vitest";
import { pickerMatches } from "../../src/ui/picker";
import type { Member } from "../../src/model/types";

const m = (username: string, display_name: string): Member =>
  ({
    user: { id: username, username, display_name, avatar_url: null, is_bot: false },
    profile: { job_grade: "선임", title: "팀장", email: "kim@example.com" },
  }) as unknown as Member;

// in the picker's own order (by display name)
const PEOPLE = [m("jun.kim", "김준"), m("junho.park", "박준호"), m("minji.kim", "김민지"), m("jun", "준")];
const names = (q: string) => pickerMatches(PEOPLE, q).map((p) => p.user.display_name);

describe("person picker search", () => {
  it.each<[string, string, string[]]>([
    ["an empty query keeps everyone in order", "   ", ["김준", "박준호", "김민지", "준"]],
    ["part of a name", "민지", ["김민지"]],
    ["the exact name first, then names it begins, then the rest", "준", ["준", "김준", "박준호"]],
    ["part of a user name, whatever the case", "KIM", ["김준", "김민지"]],
    ["a user name written with @", "@junho", ["박준호"]],
    ["every word must match, in the name or the user name", "준 park", ["박준호"]],
    ["a word matching nothing leaves no one", "준 lee", []],
    // the picker searches names and user names only
    ["not the title", "팀장", []],
    ["not the e-mail", "example", []],
  ])("%s", (_, q, want) => {
    expect(names(q)).toEqual(want);
  });
});
