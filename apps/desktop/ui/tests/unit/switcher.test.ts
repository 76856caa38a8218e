import { describe, expect, it } from "vitest";
import { queryWords, switcherItems, type SwitcherInput } from "../../src/workspace/switcher";
import { sidebarSections } from "../../src/workspace/sidebar";
import type { Channel, Member, ReadState } from "../../src/model/types";

const ME = "u-me";
const user = (id: string, name: string) => ({ id, username: id, display_name: name, is_bot: false });
const member = (id: string, name: string, profile: Record<string, unknown> = {}): Member => ({
  user: user(id, name),
  role_ids: [],
  online: true,
  is_disabled: false,
  profile: { away: false, ...profile },
});
const channel = (id: string, name: string, extra: Partial<Channel> = {}): Channel => ({
  id,
  kind: "text",
  name,
  is_private: false,
  position: 0,
  membership: {},
  ...extra,
});
const read = (channel_id: string, last: string, lastRead: string | null, mentions = 0): ReadState => ({
  channel_id,
  last_message_id: last,
  last_read_id: lastRead,
  mention_count: mentions,
  unread_count: lastRead === last ? 0 : 1,
});

const input: SwitcherInput = {
  meId: ME,
  me: user(ME, "나"),
  hidden: { "dm-old": "m5" },
  members: {
    [ME]: member(ME, "나"),
    "u-kim": member("u-kim", "김철수", { title: "디자이너" }),
    "u-kimc": member("u-kimc", "김철", { department: "개발팀" }),
    "u-park": member("u-park", "박준호"),
  },
  channels: {
    gen: channel("gen", "일반", { position: 0 }),
    dev: channel("dev", "개발", { position: 1, topic: "빌드와 배포" }),
    open: channel("open", "공개방", { membership: null }),
    "dm-kim": channel("dm-kim", "", { kind: "dm", recipients: [user(ME, "나"), user("u-kim", "김철수")] }),
    "dm-old": channel("dm-old", "", { kind: "dm", recipients: [user("u-park", "박준호")] }),
  },
  reads: {
    gen: read("gen", "m2", "m2"),
    dev: read("dev", "m3", "m1"),
    "dm-kim": read("dm-kim", "m4", "m4"),
    "dm-old": read("dm-old", "m5", "m5"),
  },
};
const names = (q: string) =>
  switcherItems(input, q).map((i) => (i.kind === "person" ? "@" + i.member.user.display_name : i.title));

describe("quick switcher", () => {
  it.each([
    ["김 철수", ["김", "철수"]],
    ['"김 철수" 팀', ["김 철수", "팀"]],
    ["from:@kim in:#gen 빌드 이후:2026-01-01", ["빌드"]],
    ["  ", []],
  ])("words of %j", (q, want) => {
    expect(queryWords(q)).toEqual(want);
  });

  it.each([
    // members and direct messages first, unread first, then newest; the hidden DM is left out
    ["", ["개발", "김철수", "일반", "공개방"]],
    // exact name first, then by name; a listed person's direct message is left out
    ["김철", ["@김철", "@김철수"]],
    ["디자이너", ["@김철수"]],
    // a leading "#" looks only for conversations, though 김철 works in 개발팀
    ["#개", ["개발", "공개방"]],
    ["개", ["@김철", "개발", "공개방"]],
    ["배포", ["개발"]],
    ["없는말", []],
  ])("items for %j", (q, want) => {
    expect(names(q)).toEqual(want);
  });
});

describe("sidebar sections", () => {
  it("sorts channels by position, direct messages newest first, and marks unread ones", () => {
    const sections = sidebarSections({
      ...input,
      sections: [{ id: "s1", name: "내 섹션", position: 0 }],
      hidden: {},
      channels: {
        ...input.channels,
        star: channel("star", "별", { membership: { starred: true } }),
        inSec: channel("inSec", "섹션방", { membership: { section_id: "s1" } }),
      },
    });
    const view = sections.map((s) => [
      s.title,
      s.entries.map((e) => `${e.title}${e.unread ? "*" : ""}${e.badge || ""}`),
    ]);
    expect(view).toEqual([
      ["즐겨찾기", ["별"]],
      ["내 섹션", ["섹션방"]],
      ["채널", ["일반", "개발*"]],
      ["다이렉트 메시지", ["박준호", "김철수"]],
    ]);
  });
});
