import { describe, expect, it } from "vitest";
import { connectBody, isLocalAddress, readIntegrations, subscriptionLine } from "../../src/channels/integrations";
import { formProblem, readHook } from "../../src/channels/outgoing";
import { parseTarget, sameOverwrites } from "../../src/channels/targets";

describe("outgoing webhook form", () => {
  const ok = "https://hooks.example.com/qm";
  it.each([
    ["a filled https form", "문의", ok, true, null],
    ["no name", "  ", ok, true, "웹훅 이름을 입력하세요."],
    ["a name of 65 characters", "가".repeat(65), ok, true, "웹훅 이름은 64자까지입니다."],
    ["plain http", "문의", "http://hooks.example.com/qm", true, "HTTPS 주소를 입력하세요."],
    ["no scheme", "문의", "hooks.example.com/qm", true, "HTTPS 주소를 입력하세요."],
    ["an address over 4,096 characters", "문의", `${ok}/${"a".repeat(4096)}`, true, "주소는 4096자까지입니다."],
    ["no consent", "문의", ok, false, "전송 동의가 필요합니다."],
  ])("%s", (_what, name, url, consent, problem) => {
    expect(formProblem(name, url, consent)).toBe(problem);
  });
});

describe("outgoing webhook records", () => {
  it("keeps the signing secret out of the listed record and shows only the address's origin", () => {
    const read = readHook({
      id: "h1",
      name: "문의",
      url: "https://hooks.example.com:8443/qm?token=abc",
      created_at: "2026-12-31T08:00:00Z",
      secret: "whsec_1",
    });
    expect(read?.secret).toBe("whsec_1");
    expect(read?.hook).toEqual({
      id: "h1",
      name: "문의",
      origin: "https://hooks.example.com:8443",
      created_at: "2026-12-31T08:00:00Z",
      last_sent_at: null,
      last_result: null,
    });
    expect(JSON.stringify(read?.hook)).not.toContain("whsec_1");
  });

  it.each([null, "x", {}, { id: "" }])("drops a record without an id: %j", (raw) => {
    expect(readHook(raw)).toBeNull();
  });
});

describe("repository integrations", () => {
  it.each([
    ["http://localhost:8080", true],
    ["https://127.10.0.3", true],
    ["http://[::1]:9000/hooks", true],
    ["http://0.0.0.0", true],
    ["https://chat.example.com", false],
    ["http://127.example.com", false],
    ["ftp://localhost", false],
    ["not an address", false],
  ])("%s is local: %s", (url, local) => {
    expect(isLocalAddress(url)).toBe(local);
  });

  it("sends the fields of the other kind as null and an anonymous svn login without user or password", () => {
    const c = { token: "t0k", username: " ", password: "", revision_url: "" };
    expect(connectBody("gitlab", " https://gitlab.example.com ", { ...c, username: "kim", password: "pw" })).toEqual({
      provider: "gitlab",
      base_url: "https://gitlab.example.com",
      token: "t0k",
      username: null,
      password: null,
      revision_url: null,
    });
    expect(connectBody("svn", "https://svn.example.com/r", c)).toEqual({
      provider: "svn",
      base_url: "https://svn.example.com/r",
      token: null,
      username: null,
      password: null,
      revision_url: null,
    });
  });

  it("reads the poll interval in whole minutes, at least one", () => {
    expect(readIntegrations({ svn_poll_seconds: 150 }).pollMinutes).toBe(2);
    expect(readIntegrations({ svn_poll_seconds: 20 }).pollMinutes).toBe(1);
    expect(readIntegrations(null)).toEqual({ connections: [], subscriptions: [], pollMinutes: 1, hookBase: null });
  });
});

describe("overwrite targets", () => {
  const role = { kind: "role" as const, target_id: "r1", allow: 0, deny: 1024 };
  it.each([
    [
      "the same entries in another order",
      [role, { ...role, target_id: "r2" }],
      [{ ...role, target_id: "r2" }, role],
      true,
    ],
    ["a deny set given as a text", [role], [{ ...role, deny: "1024" }], true],
    ["an empty entry beside none", [{ ...role, deny: 0 }], [], true],
    ["a member where the other has a role", [role], [{ ...role, kind: "user" as const }], false],
    ["other deny bits", [role], [{ ...role, deny: 1024 + 2 ** 33 }], false],
    ["one more entry", [role], [], false],
  ])("%s", (_what, a, b, same) => {
    expect(sameOverwrites(a, b)).toBe(same);
  });

  it.each([
    ["role:r1", { kind: "role", id: "r1" }],
    ["user:u:2", { kind: "user", id: "u:2" }],
    ["group:g1", null],
    ["role:", null],
    ["", null],
  ])("reads %j", (key, parsed) => {
    expect(parseTarget(key)).toEqual(parsed);
  });
});

describe("subscription lines", () => {
  const sub = {
    id: "s1",
    connection_id: "c1",
    path: "dev/app",
    events: ["push", "merge_request", "pipeline"],
    filter: "",
  };
  it.each([
    ["gitlab", sub, "dev/app · 푸시, MR, 파이프라인 실패·복구"],
    ["github", { ...sub, filter: "main, release/*" }, "dev/app · 푸시, PR, Actions 실패·복구 · 브랜치 main, release/*"],
    [
      "svn",
      { ...sub, path: "", events: ["commit"], filter: "/trunk/*" },
      "/ (저장소 전체) · 새 리비전 · 경로 /trunk/*",
    ],
  ])("%s", (provider, s, line) => {
    expect(subscriptionLine(provider, s)).toBe(line);
  });
});
