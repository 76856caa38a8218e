import { describe, expect, it, vi } from "vitest";
import { installFake } from "./fake";
import { commandCase, commandFixtures, eventFixtures } from "./fixtures";
import { Channel, base64ToBytes } from "../../src/contract/bridge";
import { COMMAND_NAMES, commands, pasteFile, saveOrgExport, appendPaste } from "../../src/contract/commands";
import { EVENT_NAMES, on } from "../../src/contract/events";
import { errorText, toCommandError } from "../../src/contract/errors";
import { EVENT_TABLE } from "../../src/store/workspace";
import { api, checkAvatarPath, path, text } from "../../src/contract/api";
import { isOpenableMessageLink, openServiceLink, openContactLink } from "../../src/contract/shell";

const isChannel = (v: unknown): v is { __channel: number } => !!v && typeof v === "object" && "__channel" in v;

/** What a caller passes: the fixture's arguments without the nulls, channels as objects. */
function callerArgs(args: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(args)) {
    if (v === null) continue;
    out[k] = isChannel(v) ? new Channel() : v;
  }
  return out;
}

const withoutChannelIds = (args: Record<string, unknown>) =>
  Object.fromEntries(Object.entries(args).map(([k, v]) => [k, isChannel(v) ? { __channel: "any" } : v]));

describe("contract fixtures", () => {
  it("cover every command and every event, and nothing else", () => {
    expect(
      commandFixtures()
        .map((f) => f.command)
        .sort(),
    ).toEqual([...COMMAND_NAMES].sort());
    expect(
      eventFixtures()
        .map((e) => e.event)
        .sort(),
    ).toEqual([...EVENT_NAMES].sort());
    const kinds = (eventFixtures().find((e) => e.event === "gateway://event")!.payloads as { t: string }[]).map(
      (p) => p.t,
    );
    expect(new Set(kinds)).toEqual(new Set(Object.keys(EVENT_TABLE)));
    for (const f of commandFixtures()) {
      expect(f.cases.length, f.command).toBeGreaterThan(0);
      for (const c of f.cases) {
        const outcomes = ["answer", "answerBytes", "error"].filter((k) => k in c);
        expect(outcomes, `${f.command} / ${c.name}`).toHaveLength(1);
      }
    }
  });

  const jsonCases = commandFixtures()
    .filter((f) => f.command in commands)
    .flatMap((f) => f.cases.map((c) => [f.command, c.name, c] as const));

  it.each(jsonCases)("%s (%s): sends the fixture's arguments and reads its answer", async (cmd, _name, c) => {
    const fake = installFake().fixture(cmd, c);
    const fn = commands[cmd as keyof typeof commands] as (a: unknown) => Promise<unknown>;
    const result = fn(callerArgs(c.args ?? {}));
    if (c.error !== undefined) {
      await expect(result).rejects.toEqual(toCommandError(c.error));
    } else if (c.answerBytes !== undefined) {
      expect(await result).toEqual(base64ToBytes(c.answerBytes));
    } else {
      expect(await result).toEqual(c.answer ?? null);
    }
    expect(withoutChannelIds(fake.args(cmd))).toEqual(withoutChannelIds(c.args ?? {}));
  });

  it("sends the org export object unwrapped and reads true only as saved", async () => {
    const saved = commandCase("save_org_export", "csv part");
    const cancelled = commandCase("save_org_export", "cancelled");
    const fake = installFake().fixture("save_org_export", saved, cancelled);
    expect(await saveOrgExport(saved.args as never)).toBe(true);
    expect(await saveOrgExport(cancelled.args as never)).toBe(false);
    expect(fake.args("save_org_export", 0)).toEqual(saved.args);
    expect(fake.args("save_org_export", 1)).toEqual(cancelled.args);
  });

  it("sends raw-byte chunks with the token and offset headers", async () => {
    const c = commandCase("append_paste", "first chunk");
    const fake = installFake().fixture("append_paste", c);
    await appendPaste(c.headers!["x-token"]!, 0, base64ToBytes(c.bytes!));
    const req = fake.requests("append_paste")[0]!;
    expect(req).toEqual({ cmd: "append_paste", bytes: base64ToBytes(c.bytes!), headers: c.headers });
  });

  it("pastes a 2.5 MiB image as three chunks at 0, 1048576 and 2097152", async () => {
    const fake = installFake()
      .on("begin_paste", () => ({ ok: "tok-1" }))
      .on("append_paste", () => ({ ok: null }));
    const data = new Uint8Array(2.5 * 1_048_576).map((_, i) => i % 251);
    expect(await pasteFile("붙여넣기.png", "image/png", data)).toBe("tok-1");
    expect(fake.args("begin_paste")).toEqual({ name: "붙여넣기.png", size: data.length, contentType: "image/png" });
    const chunks = fake.requests("append_paste") as { bytes: Uint8Array; headers: Record<string, string> }[];
    expect(chunks.map((c) => c.headers)).toEqual(
      ["0", "1048576", "2097152"].map((o) => ({ "x-token": "tok-1", "x-offset": o })),
    );
    expect(chunks.map((c) => c.bytes.length)).toEqual([1_048_576, 1_048_576, 524_288]);
    expect(chunks[2]!.bytes[0]).toBe(data[2_097_152]);
  });

  it("routes callback-channel messages to their channel only, in order", async () => {
    const fake = installFake();
    const a = new Channel<unknown>(),
      b = new Channel<unknown>();
    const got: unknown[] = [];
    a.onmessage = (m) => got.push(["a", m]);
    b.onmessage = (m) => got.push(["b", m]);
    fake.emit("ipc://channel", { id: b.id, message: ["p1", false] });
    fake.emit("ipc://channel", { id: a.id, message: ["p2", true] });
    a.close();
    fake.emit("ipc://channel", { id: a.id, message: ["late", true] });
    expect(got).toEqual([
      ["b", ["p1", false]],
      ["a", ["p2", true]],
    ]);
  });

  it("delivers events to every listener of that name; a failing listener does not stop the others", () => {
    const fake = installFake();
    const seen: unknown[] = [];
    const spy = vi.spyOn(console, "error").mockImplementation(() => {});
    const stop1 = on("gateway://status", () => {
      throw new Error("boom");
    });
    const stop2 = on("gateway://status", (s) => seen.push(s));
    fake.emit("gateway://status", "connected");
    fake.emit("gateway://idle", true);
    stop1();
    stop2();
    fake.emit("gateway://status", "disconnected");
    expect(seen).toEqual(["connected"]);
    spy.mockRestore();
  });

  it("turns a transport failure into a command error", async () => {
    const fake = installFake().on("logout", () => {
      throw new Error("bridge gone");
    });
    await expect(commands.logout()).rejects.toEqual({ message: "bridge gone" });
    expect(fake.requests("logout")).toHaveLength(1);
  });
});

describe("error text", () => {
  it.each([
    ["missing permission: MANAGE_ROLES", "'역할 관리' 권한이 없습니다. 워크스페이스 관리자에게 요청하세요."],
    ["missing permission: APPEAR_OFFLINE", "'오프라인으로 표시' 권한이 없습니다. 워크스페이스 관리자에게 요청하세요."],
    ["missing permission: FLY_TO_MOON", "이 작업을 할 권한이 없습니다."],
    ["missing permission: manage_roles", "missing permission: manage_roles"],
    ["서버에 연결할 수 없습니다: timeout", "서버에 연결할 수 없습니다: timeout"],
  ])("%s", (raw, shown) => {
    expect(errorText(raw)).toBe(shown);
    expect(errorText(toCommandError({ message: raw, code: "x" }))).toBe(shown);
  });

  it("keeps the code of an error object", () => {
    expect(toCommandError({ message: "파일을 찾을 수 없습니다.", code: "file_missing" })).toEqual({
      message: "파일을 찾을 수 없습니다.",
      code: "file_missing",
    });
    expect(toCommandError(42)).toEqual({ message: "42" });
  });
});

describe("server paths", () => {
  const ch = "0190A1B2-1000-4000-8000-0000000000C1";
  it("checks ids as UUIDs and encodes every inserted segment", () => {
    expect(path`/channels/${ch}/messages/${"01973c5e-8a00-7000-8000-000000000001"}/reactions/${text("👍")}`).toBe(
      "/channels/0190a1b2-1000-4000-8000-0000000000c1/messages/01973c5e-8a00-7000-8000-000000000001/reactions/%F0%9F%91%8D",
    );
    expect(path`/x/${text("a/../b?c")}`).toBe("/x/a%2F..%2Fb%3Fc");
    for (const bad of [
      "../../admin",
      "0190a1b2-1000-4000-8000-0000000000c1/x",
      "",
      "{0190a1b2-1000-4000-8000-0000000000c1}",
    ]) {
      expect(() => path`/channels/${bad}/messages`).toThrow();
    }
  });

  it("accepts only users/UUID/avatar/UUID as a profile photo path", () => {
    const ok = "/users/0190a1b2-0000-4000-8000-000000000001/avatar/0190a1b2-0000-4000-8000-000000000002";
    expect(checkAvatarPath(ok)).toBe(ok);
    for (const bad of [
      "/users/x/avatar/y",
      ok + "/extra",
      "/users/0190a1b2-0000-4000-8000-000000000001/avatar",
      ok.replace("avatar", "banner"),
    ]) {
      expect(() => checkAvatarPath(bad)).toThrow("잘못된 프로필 사진 주소입니다.");
    }
  });

  it("drops null query values and sends no query as null", async () => {
    const fake = installFake().on("api_call", () => ({ ok: {} }));
    await api("GET", "/search", { query: { q: "배포", limit: 30, offset: 0, channel_id: null, author_id: undefined } });
    await api("POST", "/channels/x/messages/y/read");
    expect(fake.args("api_call", 0)).toEqual({
      method: "GET",
      path: "/search",
      query: { q: "배포", limit: 30, offset: 0 },
      body: null,
    });
    expect(fake.args("api_call", 1)).toEqual({
      method: "POST",
      path: "/channels/x/messages/y/read",
      query: null,
      body: null,
    });
  });
});

describe("links", () => {
  it.each([
    ["https://example.com/a", true],
    ["HTTP://example.com", true],
    ["mailto:a@b.c", true],
    ["javascript:alert(1)", false],
    ["file:///etc/passwd", false],
    ["tel:010", false],
    ["qmfile://x", false],
  ])("message link %s opens: %s", (href, ok) => {
    expect(isOpenableMessageLink(href)).toBe(ok);
  });

  it("asks the user to open a service link by hand when the opener fails", async () => {
    const fake = installFake().on("opener|open_url", () => ({ err: "opener failed" }));
    const alerts: string[] = [];
    await openServiceLink("https://chat.quillmere.test/terms", (t) => alerts.push(t));
    await openContactLink("phone", "010-1234-5678", (t) => alerts.push(t));
    expect(alerts).toEqual([
      "브라우저에서 다음 주소를 열어 주세요.\nhttps://chat.quillmere.test/terms",
      "전화 앱을 열 수 없습니다.",
    ]);
    expect(fake.args("opener|open_url", 1)).toEqual({ url: "tel:010-1234-5678" });
  });
});
