import { spawnSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { sampleCommand } from "../../src/channels/incoming";
import {
  connectBody,
  defaultEvents,
  isLocalAddress,
  readIntegrations,
  readSubscription,
  subscriptionLine,
  subscriptionState,
  watchBody,
  watchChange,
  watchIncomplete,
} from "../../src/channels/integrations";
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

describe("subscription states", () => {
  const sub = readSubscription({ id: "s1", connection_id: "c1", path: "dev/app", events: ["push"] })!;
  it.each([
    ["gitlab", {}, "아직 받은 소식이 없습니다"],
    ["gitlab", { last_event_at: "2026-12-30T14:20:00Z" }, "마지막 소식 2026-12-30 14:20"],
    ["github", { last_event_at: "2026-12-30T14:20:00Z", last_error: "토큰이 만료되었습니다" }, "토큰이 만료되었습니다"],
    ["svn", {}, "아직 확인 전"],
    ["svn", { last_revision: 1204, last_checked_at: "2026-12-31T08:55:00Z" }, "r1204까지 확인 · 2026-12-31 08:55"],
    ["svn", { last_revision: 0, last_checked_at: "2026-12-31T08:55:00Z" }, "r0까지 확인 · 2026-12-31 08:55"],
    ["svn", { last_revision: 7 }, "r7까지 확인"],
  ])("%s %j", (provider, state, text) => {
    expect(subscriptionState(provider, { ...sub, ...state })).toBe(text);
  });

  it.each([-1, 1.5, "12", null])("reads no revision from %j", (rev) => {
    expect(readSubscription({ id: "s1", last_revision: rev })?.last_revision).toBeNull();
  });
});

describe("subscription forms", () => {
  it("starts a subscription with every event but comments", () => {
    expect(defaultEvents("gitlab")).toEqual(["push", "merge_request", "pipeline", "tag", "issue"]);
    expect(defaultEvents("svn")).toEqual(["commit"]);
  });

  it.each([
    ["a GitLab project", "gitlab", { path: " dev/app ", events: ["push"], filter: "" }, false],
    ["no GitLab project", "gitlab", { path: "  ", events: ["push"], filter: "" }, true],
    ["the whole SVN repository", "svn", { path: "", events: ["commit"], filter: "" }, false],
    ["no event", "github", { path: "o/r", events: [], filter: "" }, true],
    ["only an event of another provider", "svn", { path: "", events: ["push"], filter: "" }, true],
  ])("%s is incomplete: %s", (_what, provider, w, incomplete) => {
    expect(watchIncomplete(provider, w)).toBe(incomplete);
  });

  it("sends events in their listed order, trimmed texts and no filter as null", () => {
    expect(watchBody("gitlab", { path: " dev/app ", events: ["tag", "push"], filter: "  " })).toEqual({
      path: "dev/app",
      events: ["push", "tag"],
      filter: null,
    });
  });

  const before = { path: "dev/app", events: ["push", "pipeline"], filter: "main" };
  it.each([
    ["nothing but the order of events", { ...before, events: ["pipeline", "push"] }, {}],
    ["a filter with spaces around it", { ...before, filter: " main " }, {}],
    [
      "an added event",
      { ...before, events: ["comment", "push", "pipeline"] },
      { events: ["push", "pipeline", "comment"] },
    ],
    ["a cleared filter", { ...before, filter: "" }, { filter: null }],
    ["another project", { ...before, path: "dev/web" }, { path: "dev/web" }],
  ])("a change of %s sends %j", (_what, after, change) => {
    expect(watchChange("gitlab", before, after)).toEqual(change);
  });
});

describe("incoming webhook sample", () => {
  it.each(["https://chat.example.com/api/v1/webhooks/1/abc", "https://chat.example.com/hooks/it's $(id) `x`"])(
    "a shell posts to exactly %s",
    (url) => {
      // the same words handed to printf instead of curl: the last one is the address, unchanged
      const words = sampleCommand(url).replace(/^curl/, "printf '%s\\n'");
      const out = spawnSync("sh", ["-c", words], { encoding: "utf8" });
      expect(out.stdout.trimEnd().split("\n").at(-1)).toBe(url);
    },
  );
});
