import { describe, expect, it } from "vitest";
import { installFake } from "./fake";
import { hideMessages } from "../../src/conversation/messageActions";
import { forwardContent, forwardTargets, rankTargets, type TargetInput } from "../../src/conversation/forward";
import { combine, permissionsToWire } from "../../src/model/permissions";
import type { Channel, Member, Message } from "../../src/model/types";

const NOW = Date.parse("2026-06-20T12:00:00Z");
const WRITE = permissionsToWire(combine("VIEW_CHANNEL", "SEND_MESSAGES"));
const ATTACH = permissionsToWire(combine("VIEW_CHANNEL", "SEND_MESSAGES", "ATTACH_FILES"));
const msg = (extra: Partial<Message> = {}): Message => ({
  id: "m1",
  channel_id: "src",
  author: { user_id: "u2", name: "박준호", is_bot: false },
  content: "회의록",
  created_at: "2026-06-20T01:00:00Z",
  ...extra,
});
const file = (filename: string, expires?: string) => ({
  id: filename,
  filename,
  size: 1,
  ...(expires ? { retention: { expires_at: expires, extensions: 0 } } : {}),
});

describe("what a forward carries", () => {
  it.each([
    ["text only", msg(), "none"],
    ["text and files: the user chooses", msg({ attachments: [file("a.pdf")] }), "optional"],
    ["files without text: fixed on", msg({ content: "", attachments: [file("a.pdf")] }), "fixed"],
    [
      "one expired file: none can go",
      msg({ attachments: [file("a.pdf", "2026-07-01T00:00:00Z"), file("b.pdf", "2026-06-20T11:59:00Z")] }),
      "expired",
    ],
  ] as const)("%s", (_n, m, mode) => {
    expect(forwardContent(m, NOW).files_mode).toBe(mode);
  });

  it("takes the embeds' titles and descriptions with the text, and the first author of a forwarded message", () => {
    const c = forwardContent(
      msg({
        embeds: [{ title: "배포", description: "완료" }],
        forwarded_from: { author_name: "김민지", created_at: "2026-06-01T00:00:00Z" },
        p2p_files: [{ offer_id: "o", filename: "big.iso", size: 9 }],
      }),
      NOW,
    );
    expect(c.text).toBe("회의록\n배포\n완료");
    expect(c.origin).toEqual({ name: "김민지", at: "2026-06-01T00:00:00Z" });
    expect(c.direct).toBe(true);
  });
});

const channel = (id: string, extra: Partial<Channel> = {}): Channel => ({
  id,
  kind: "text",
  name: id,
  is_private: false,
  position: 0,
  my_permissions: WRITE,
  membership: {},
  ...extra,
});
const member = (id: string, name: string, extra: Partial<Member> = {}): Member => ({
  user: { id, username: id, display_name: name, is_bot: false },
  role_ids: [],
  online: true,
  is_disabled: false,
  profile: { away: false },
  ...extra,
});
const me = { id: "me", username: "me", display_name: "나", is_bot: false };
const user = (id: string) => ({ id, username: id, display_name: id, is_bot: false });

describe("forward targets", () => {
  const input: TargetInput = {
    meId: "me",
    sourceId: "src",
    startDms: true,
    blocked: { blocked: true },
    channels: {
      src: channel("src"),
      dev: channel("dev", { my_permissions: ATTACH, is_private: true }),
      readonly: channel("readonly", { my_permissions: permissionsToWire(combine("VIEW_CHANNEL")) }),
      away: channel("away", { membership: null }),
      talk: channel("talk", { kind: "voice" }),
      dmJun: channel("dmJun", { kind: "dm", recipients: [me, user("jun")] }),
      dmSelf: channel("dmSelf", { kind: "dm", recipients: [me] }),
    },
    members: {
      me: member("me", "나"),
      jun: member("jun", "박준호"),
      min: member("min", "민수"),
      gone: member("gone", "퇴사자", { is_disabled: true }),
      blocked: member("blocked", "차단됨"),
    },
  };

  it("offers the text channels one may write in and the active people, each by their conversation", () => {
    const got = forwardTargets(input).map((t) => [t.key, t.channelId, t.userId, t.detail, t.attach]);
    expect(got).toEqual([
      ["dev", "dev", undefined, "비공개 채널", true],
      ["user:me", "dmSelf", undefined, "나에게 보내기", false],
      ["user:jun", "dmJun", undefined, "@jun", false],
      ["user:min", undefined, "min", "@min", true],
    ]);
  });

  it("without the right to start direct messages, only people with a conversation are offered", () => {
    const keys = forwardTargets({ ...input, startDms: false }).map((t) => t.key);
    expect(keys).toEqual(["dev", "user:me", "user:jun"]);
  });

  it("ranks by match, then existing conversations, then name; a leading @ or # is ignored", () => {
    const all = forwardTargets(input);
    expect(rankTargets(all, "#de").map((t) => t.key)).toEqual(["dev"]);
    expect(rankTargets(all, "@ㅁ").map((t) => t.key)).toEqual(["user:min"]);
    expect(rankTargets(all, "").map((t) => t.key)).toEqual(["dev", "user:me", "user:jun", "user:min"]);
  });
});

describe("hiding picked messages", () => {
  it("sends at most a hundred ids per request and stops at the first refusal", async () => {
    const fake = installFake().on(
      "api_call",
      () => ({ ok: null }),
      () => ({ err: "internal: refused" }),
    );
    const ids = Array.from({ length: 250 }, (_, i) => `m${String(i).padStart(3, "0")}`);
    await expect(hideMessages("0190a1b2-1000-4000-8000-0000000000d1", ids)).rejects.toBeTruthy();
    const sent = fake
      .requests("api_call")
      .map((r) => ("args" in r ? (r.args.body as { message_ids: string[] }) : null));
    expect(sent.map((b) => b?.message_ids.length)).toEqual([100, 100]);
    expect(sent[0]!.message_ids[0]).toBe("m000");
    expect(sent[1]!.message_ids[0]).toBe("m100");
  });
});
