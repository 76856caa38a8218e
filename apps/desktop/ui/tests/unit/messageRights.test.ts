import { describe, expect, it } from "vitest";
import { commandCase } from "./fixtures";
import { channelMenuItems } from "../../src/conversation/channelMenu";
import { reminderTime } from "../../src/conversation/messageActions";
import { reportEvidence } from "../../src/conversation/MessageDialogs";
import { deletionOf, deletionQuestion, menuItems } from "../../src/conversation/rights";
import { rankOf, type RankInput } from "../../src/store/ranks";
import { memberRows, participants, roleColour } from "../../src/conversation/members";
import { memberIds, threadMessages } from "../../src/conversation/shapes";
import { combine, permissionsToWire } from "../../src/model/permissions";
import type { Channel, Member, Message, Role } from "../../src/model/types";

const ME = "u-me",
  BOSS = "u-boss",
  OWNER = "u-owner",
  MOD = "u-mod",
  PLAIN = "u-plain";
const wire = (...names: string[]) => permissionsToWire(combine(...names));
const role = (id: string, perms: number, extra: Partial<Role> = {}): Role => ({
  id,
  name: id,
  color: null,
  position: 0,
  permissions: perms,
  is_default: false,
  ...extra,
});
const member = (id: string, extra: Partial<Member> = {}, name = id): Member => ({
  user: { id, username: id, display_name: name, is_bot: false },
  role_ids: [],
  online: true,
  is_disabled: false,
  profile: { away: false },
  ...extra,
});
const channel = (kind: Channel["kind"], perms: number): Channel => ({
  id: "c1",
  kind,
  name: "일반",
  is_private: false,
  position: 0,
  my_permissions: perms,
  membership: {},
});
const BASE = wire("VIEW_CHANNEL", "SEND_MESSAGES", "SEND_IN_THREADS");
const input: RankInput = {
  meId: ME,
  members: {
    [ME]: member(ME),
    [BOSS]: member(BOSS, { role_ids: ["r-admin"] }),
    [OWNER]: member(OWNER),
    [MOD]: member(MOD),
    [PLAIN]: member(PLAIN),
  },
  roles: {
    "r-default": role("r-default", BASE, { is_default: true }),
    "r-admin": role("r-admin", wire("MANAGE_CHANNELS")),
  },
  channelMod: { c1: { channel_id: "c1", owner_id: OWNER, moderators: [MOD] } },
};
const msg = (author: string | null, extra: Partial<Message> = {}): Message => ({
  id: "m1",
  channel_id: "c1",
  author: { user_id: author, name: author ?? "hook", is_bot: false },
  content: "본문",
  created_at: "2026-06-02T01:00:00Z",
  ...extra,
});
const withMe = (over: Partial<RankInput>) => ({ ...input, ...over });

describe("channel ranks", () => {
  it.each([
    ["another member with a channel-managing role", BOSS, BASE, 3],
    ["the owner", OWNER, BASE, 2],
    ["a moderator", MOD, BASE, 1],
    ["a plain member", PLAIN, BASE, 0],
    ["the user, managing the channel by its permissions", ME, wire("MANAGE_CHANNELS"), 3],
    ["the user, without", ME, BASE, 0],
  ] as const)("%s", (_n, who, perms, want) => {
    expect(rankOf(input, channel("text", perms), who)).toBe(want);
  });

  it("the default role counts for everyone, and direct messages have no ranks", () => {
    const roles = { d: role("d", wire("ADMINISTRATOR"), { is_default: true }) };
    expect(rankOf(withMe({ roles }), channel("text", BASE), PLAIN)).toBe(3);
    expect(rankOf(input, channel("dm", BASE), OWNER)).toBe(0);
  });
});

describe("deletion rights", () => {
  it.each([
    ["own message", ME, ME, BASE, "text", { everyone: true, hide: false }],
    ["other's, no rights", ME, PLAIN, BASE, "text", { everyone: false, hide: false }],
    ["other's, with MANAGE_MESSAGES", ME, PLAIN, wire("MANAGE_MESSAGES"), "text", { everyone: true, hide: false }],
    ["owner over a moderator", OWNER, MOD, BASE, "text", { everyone: true, hide: false }],
    ["moderator over a plain member", MOD, PLAIN, BASE, "text", { everyone: true, hide: false }],
    ["moderator over the owner", MOD, OWNER, BASE, "text", { everyone: false, hide: false }],
    ["other's in a direct message", ME, PLAIN, BASE, "dm", { everyone: false, hide: true }],
    ["own in a direct message", ME, ME, BASE, "dm", { everyone: true, hide: true }],
  ] as const)("%s", (_n, me, author, perms, kind, want) => {
    expect(deletionOf(withMe({ meId: me }), channel(kind, perms), msg(author))).toEqual(want);
  });

  it("equal ranks above none do not delete each other's messages", () => {
    const mods = { c1: { channel_id: "c1", owner_id: null, moderators: [MOD, PLAIN] } };
    expect(deletionOf(withMe({ meId: MOD, channelMod: mods }), channel("text", BASE), msg(PLAIN)).everyone).toBe(false);
  });

  it.each([
    [
      { everyone: true, hide: true },
      0,
      "이 메시지를 어떻게 삭제할까요? 나에게서 삭제하면 대화 상대에게는 그대로 보입니다.",
    ],
    [{ everyone: false, hide: true }, 0, "나에게서 이 메시지를 삭제할까요? 대화 상대에게는 그대로 보입니다."],
    [{ everyone: true, hide: false }, 0, "모두에게서 이 메시지를 삭제할까요?"],
    [{ everyone: true, hide: false }, 3, "모두에게서 이 메시지를 삭제할까요? 주제 대화의 글 3개는 그대로 남습니다."],
  ])("asks %j with %i replies", (rights, replies, want) => {
    expect(deletionQuestion(rights, replies)).toBe(want);
  });
});

describe("message menu", () => {
  const labels = (m: Message, kind: Channel["kind"] = "text", inThread = false, perms = BASE, extra = {}) =>
    menuItems({ ...input, channel: channel(kind, perms), message: m, inThread, ...extra }).map((i) => i.label);
  const KEEP = ["나중에 알림 받기", "보관함에 저장", "할 일로 추가"];
  const OTHERS = [
    "메시지 전달",
    "답장",
    "주제 대화 열기",
    ...KEEP,
    "읽지 않음으로 표시",
    "텍스트 복사",
    "메시지 신고",
    "사용자 차단",
  ];
  const OWN_FIXED = ["메시지 전달", "답장", "주제 대화 열기", ...KEEP, "텍스트 복사", "메시지 삭제"];
  it.each([
    [
      "own text",
      msg(ME),
      "text",
      false,
      ["메시지 전달", "답장", "주제 대화 열기", ...KEEP, "텍스트 복사", "메시지 수정", "메시지 삭제"],
    ],
    ["someone else's", msg(PLAIN), "text", false, OTHERS],
    ["someone else's in a direct message", msg(PLAIN), "dm", false, [...OTHERS, "여러 개 선택", "메시지 삭제"]],
    ["own poll", msg(ME, { chat_tool: { kind: "poll" } }), "text", false, OWN_FIXED],
    ["own forwarded", msg(ME, { forwarded_from: { author_name: "x" } }), "text", false, OWN_FIXED],
    ["own with buttons", msg(ME, { buttons: [{ label: "승인" }] }), "text", false, OWN_FIXED],
    [
      "own reply in the thread panel",
      msg(ME, { thread_id: "root" }),
      "text",
      true,
      ["메시지 전달", "답장", ...KEEP, "텍스트 복사", "메시지 수정", "메시지 삭제"],
    ],
    [
      "someone else's reply in the thread panel is not marked unread there",
      msg(PLAIN, { thread_id: "root" }),
      "text",
      true,
      ["메시지 전달", "답장", ...KEEP, "텍스트 복사", "메시지 신고", "사용자 차단"],
    ],
    [
      "a bot's message: no blocking",
      msg(PLAIN, { author: { user_id: PLAIN, name: "봇", is_bot: true } }),
      "text",
      false,
      ["메시지 전달", "답장", "주제 대화 열기", ...KEEP, "읽지 않음으로 표시", "텍스트 복사", "메시지 신고"],
    ],
    [
      "a deleted message of someone else is not reported",
      msg(PLAIN, { deleted: { deleted_at: "2026-06-02T02:00:00Z" } }),
      "text",
      false,
      ["메시지 전달", "답장", "주제 대화 열기", ...KEEP, "읽지 않음으로 표시", "텍스트 복사", "사용자 차단"],
    ],
  ] as const)("%s", (_n, m, kind, inThread, want) => {
    expect(labels(m, kind, inThread)).toEqual(want);
  });

  it("saved messages and blocked authors turn their items round", () => {
    const got = labels(msg(PLAIN), "text", false, BASE, { saved: true, blocked: true });
    expect(got).toContain("보관함에서 빼기");
    expect(got).toContain("사용자 차단 해제");
    expect(got).not.toContain("보관함에 저장");
  });

  it("without the right to write there is no reply", () => {
    expect(labels(msg(PLAIN), "text", false, wire("VIEW_CHANNEL"))).not.toContain("답장");
  });
});

describe("reminder presets", () => {
  // local times: the presets are read on the user's clock
  const at = (y: number, mo: number, d: number, h: number, mi = 0) => new Date(y, mo - 1, d, h, mi);
  it.each([
    ["20m", at(2026, 6, 3, 23, 50), at(2026, 6, 4, 0, 10)],
    ["1h", at(2026, 6, 3, 10, 0), at(2026, 6, 3, 11, 0)],
    ["3h", at(2026, 6, 3, 22, 30), at(2026, 6, 4, 1, 30)],
    ["tomorrow", at(2026, 6, 30, 23, 0), at(2026, 7, 1, 9)],
    ["nextMonday", at(2026, 6, 3, 8, 0), at(2026, 6, 8, 9)], // a Wednesday
    ["nextMonday", at(2026, 6, 7, 20, 0), at(2026, 6, 8, 9)], // a Sunday: the next day
    ["nextMonday", at(2026, 6, 8, 7, 0), at(2026, 6, 15, 9)], // a Monday: a week on
  ] as const)("%s from %s", (preset, now, want) => {
    expect(reminderTime(preset, now)).toEqual(want);
  });
});

describe("report evidence", () => {
  it("lists the author, text, card parts, buttons and attachment names", () => {
    const m = msg(PLAIN, {
      content: "본문",
      embeds: [
        {
          author_name: "배포봇",
          title: "배포",
          description: "완료",
          fields: [{ name: "버전", value: "1.2" }],
          footer: "CI",
          image_url: "https://chat.example/x.png",
        },
      ],
      buttons: [{ label: "확인" }],
      attachments: [
        { id: "a1", filename: "a.txt", size: 1 },
        { id: "a2", filename: "b.pdf", size: 2 },
      ],
    });
    expect(reportEvidence(m)).toEqual([
      PLAIN,
      "본문",
      "배포봇",
      "배포",
      "완료",
      "버전: 1.2",
      "CI",
      "[이미지]",
      "확인",
      "첨부 · a.txt, b.pdf",
    ]);
  });

  it("a message with nothing to quote reads as a card", () => {
    expect(reportEvidence(msg(PLAIN, { content: "" }))).toEqual([PLAIN, "메시지 카드"]);
  });
});

describe("members panel", () => {
  const NOW = Date.parse("2026-06-02T00:00:00Z");
  const people = {
    a: member("a", { online: false }, "가나다"),
    b: member("b", {}, "하늘"),
    c: member("c", { auto_away: true }, "나비"),
    d: member("d", { user: { id: "d", username: "robot", display_name: "알림봇", is_bot: true } }),
    e: member("e", {}, "다람쥐"),
    f: member("f", { is_disabled: true }, "퇴사자"),
    g: member("g", { profile: { away: false, dnd_until: "2026-06-03T00:00:00Z" } }, "가을"),
  };
  const ids = ["a", "b", "c", "d", "e", "f", "g", "missing"];
  it.each([
    ["everyone, by presence then name", "", ["가을", "다람쥐", "하늘", "나비", "가나다", "알림봇"]],
    ["by display name", "다", ["다람쥐", "가나다"]],
    ["by user name, any case", "ROBOT", ["알림봇"]],
    ["no one", "없음", []],
  ])("%s", (_n, query, want) => {
    expect(memberRows(people, ids, query, NOW).map((m) => m.user.display_name)).toEqual(want);
  });

  it("a direct message lists its participants with the user; a channel its loaded list", () => {
    const dm = { ...channel("dm", BASE), recipients: [people.b.user] };
    expect(participants(dm, undefined, ME)).toEqual([ME, "b"]);
    expect(participants(channel("text", BASE), ["a", "b"], ME)).toEqual(["a", "b"]);
    expect(participants(channel("text", BASE), undefined, ME)).toEqual([]);
  });

  it("names take the colour of the highest-placed coloured role", () => {
    const roles = {
      low: role("low", 0, { color: 0xff0000, position: 1 }),
      high: role("high", 0, { color: 0x00aa00, position: 5 }),
      top: role("top", 0, { color: null, position: 9 }),
    };
    expect(roleColour(member("x", { role_ids: ["low", "high", "top"] }), roles)).toBe("#00aa00");
    expect(roleColour(member("x", { role_ids: ["top"] }), roles)).toBeNull();
  });
});

describe("answers in either shape", () => {
  it.each(["channel members as ids", "channel members as objects"])("%s", (name) => {
    expect(memberIds(commandCase("api_call", name).answer)).toEqual([
      "0190a1b2-0000-4000-8000-000000000001",
      "0190a1b2-0000-4000-8000-000000000002",
    ]);
  });
  it.each(["thread as a list", "thread wrapped"])("%s", (name) => {
    expect(threadMessages(commandCase("api_call", name).answer).map((m) => m.content)).toEqual(["주제에 답합니다"]);
  });
  it("anything else reads as empty", () => {
    expect(memberIds({ error: "x" })).toEqual([]);
    expect(threadMessages(null)).toEqual([]);
  });
});

describe("channel menu", () => {
  const MOD_CH = { ...channel("text", BASE), id: "c1" };
  const labels = (
    ch: Channel,
    over: { unread?: boolean; archived?: boolean; rank?: 0 | 1 | 2 | 3; cats?: boolean } = {},
  ) =>
    channelMenuItems({
      channel: ch,
      unread: over.unread ?? false,
      archived: over.archived ?? false,
      rank: over.rank ?? 0,
      hasCategories: over.cats ?? false,
    }).map((i) => i.label);
  const JOINED_TEXT = ["채널 세부정보", "즐겨찾기에 추가", "알림 끄기", "채널 보관", "섹션으로 이동", "사람 추가"];
  it.each([
    ["a joined text channel", MOD_CH, {}, [...JOINED_TEXT, "#일반 나가기"]],
    [
      "starred, muted, archived and unread",
      { ...MOD_CH, membership: { starred: true, muted: true } },
      { unread: true, archived: true },
      [
        "채널 세부정보",
        "즐겨찾기 해제",
        "알림 켜기",
        "보관 해제",
        "섹션으로 이동",
        "읽음으로 표시",
        "사람 추가",
        "#일반 나가기",
      ],
    ],
    ["a moderator sees the settings", MOD_CH, { rank: 1 }, [...JOINED_TEXT, "채널 설정", "#일반 나가기"]],
    [
      "webhook managers see the settings",
      channel("text", wire("MANAGE_WEBHOOKS")),
      {},
      [...JOINED_TEXT, "채널 설정", "#일반 나가기"],
    ],
    [
      "a channel manager moves categories and deletes, when categories exist",
      channel("text", wire("MANAGE_CHANNELS")),
      { rank: 3, cats: true },
      [...JOINED_TEXT, "채널 설정", "#일반 나가기", "카테고리 이동…", "채널 삭제"],
    ],
    [
      "a unit channel is not moved between categories",
      { ...channel("text", wire("MANAGE_CHANNELS")), org_unit_id: "u1" },
      { rank: 3, cats: true },
      [...JOINED_TEXT, "채널 설정", "#일반 나가기", "채널 삭제"],
    ],
    ["a channel not joined", { ...MOD_CH, membership: null }, { unread: true }, ["채널 세부정보"]],
    [
      "a direct message",
      channel("dm", wire("MANAGE_CHANNELS", "MANAGE_WEBHOOKS")),
      { rank: 3, unread: true, cats: true },
      ["대화 세부정보", "즐겨찾기에 추가", "알림 끄기", "읽음으로 표시", "대화방 나가기"],
    ],
    ["a voice channel", channel("voice", BASE), {}, ["채널 세부정보", "즐겨찾기에 추가", "알림 끄기", "#일반 나가기"]],
    [
      "a voice channel's moderator sees the settings",
      channel("voice", BASE),
      { rank: 1 },
      ["채널 세부정보", "즐겨찾기에 추가", "알림 끄기", "채널 설정", "#일반 나가기"],
    ],
    // its settings would hold no tab: webhooks and repository news belong to text channels
    [
      "a webhook manager in a voice channel",
      channel("voice", wire("MANAGE_WEBHOOKS")),
      {},
      ["채널 세부정보", "즐겨찾기에 추가", "알림 끄기", "#일반 나가기"],
    ],
  ] as const)("%s", (_n, ch, over, want) => {
    expect(labels(ch, over)).toEqual(want);
  });
});
