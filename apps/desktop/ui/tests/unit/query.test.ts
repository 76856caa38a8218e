import { beforeEach, describe, expect, it, vi } from "vitest";
import * as v from "valibot";
import { onlineManager, QueryObserver } from "@tanstack/react-query";
import { installFake, type FakeTransport } from "./fake";
import { commandCase } from "./fixtures";
import { checked, checkedOr, invalidate, queryClient, request } from "../../src/data/query";
import { ErrorCode } from "../../src/contract/errors";
import { setConn, startSession, toLogin, workspace } from "../../src/store/workspace";
import type { Me } from "../../src/model/types";

const ME: Me = {
  user: { id: "00000000-0000-4000-8000-000000000001", username: "me", display_name: "나", is_bot: false },
  permissions: 0,
  invisible: false,
};

const Version = v.object({ min_app_version: v.string(), latest_app_version: v.string() });

let fake: FakeTransport;
beforeEach(() => {
  fake = installFake();
  queryClient.clear();
});

describe("a checked request", () => {
  it("answers the record the schema reads, sent as the contract's passthrough", async () => {
    const c = commandCase("api_call", "version");
    fake.fixture("api_call", c);
    await expect(request(Version, "GET", "/version")).resolves.toEqual(c.answer);
    expect(fake.args("api_call")).toEqual(c.args);
  });

  it.each<[string, unknown, string]>([
    ["a field of another type", { min_app_version: 14, latest_app_version: "1.7.0" }, "min_app_version"],
    ["a missing field", { min_app_version: "1.4.0" }, "latest_app_version"],
    ["a list for a record", [], ""],
    ["nothing for a record", null, ""],
  ])("refuses %s with the native side's unreadable-reply error", async (_name, answer, where) => {
    fake.on("api_call", () => ({ ok: answer }));
    const failure = await request(Version, "GET", "/version").then(
      () => null,
      (e: unknown) => e,
    );
    expect(failure).toMatchObject({ code: ErrorCode.Network });
    const message = (failure as { message: string }).message;
    expect(message.startsWith("잘못된 응답: ")).toBe(true);
    if (where) expect(message).toContain(where);
  });

  it("passes the native side's own refusal through unchanged", async () => {
    fake.on("api_call", () => ({ err: { code: "forbidden", message: "missing permission: USE_AI" } }));
    await expect(request(Version, "GET", "/version")).rejects.toEqual({
      code: "forbidden",
      message: "missing permission: USE_AI",
    });
  });

  it("reads a value that is already there without sending anything", () => {
    expect(() => checked(v.array(v.string()), ["a", 1])).toThrow(expect.objectContaining({ code: "network" }));
    expect(checked(v.array(v.string()), ["a"])).toEqual(["a"]);
    expect(fake.sent).toEqual([]);
  });

  const Pair = v.object({ name: v.string(), tags: v.record(v.string(), v.string()) });
  it.each([
    ["a value of the shape", { name: "a", tags: { k: "v" } }, { name: "a", tags: { k: "v" } }],
    ["a field of another type", { name: 1, tags: {} }, null],
    ["a list where the object belongs", [], null],
    ["a list where a map of keys belongs", { name: "a", tags: ["v"] }, null],
  ])("reads %s, or takes the fallback", (_name, value, expected) => {
    expect(checkedOr(Pair, value, null)).toEqual(expected);
  });
});

describe("the cache", () => {
  const fill = () => queryClient.query({ queryKey: ["version"], queryFn: () => request(Version, "GET", "/version") });

  it.each<[string, () => void]>([
    ["signing out", () => toLogin()],
    ["signing in as another user", () => startSession("https://other.example.test", ME)],
  ])("is dropped whole on %s", async (_name, change) => {
    fake.fixture("api_call", commandCase("api_call", "version"));
    await fill();
    expect(queryClient.getQueryData(["version"])).toBeDefined();
    change();
    expect(queryClient.getQueryCache().getAll()).toEqual([]);
  });

  it("reads what a screen shows again for the new session, without the old session's answer", async () => {
    const c = commandCase("api_call", "version");
    fake.on(
      "api_call",
      () => ({ ok: c.answer }),
      () => ({ ok: { min_app_version: "1.5.0", latest_app_version: "1.8.0" } }),
    );
    const shown = new QueryObserver(queryClient, {
      queryKey: ["version"],
      queryFn: () => request(Version, "GET", "/version"),
    });
    const stop = shown.subscribe(() => undefined);
    await vi.waitFor(() => expect(shown.getCurrentResult().data).toEqual(c.answer));
    toLogin();
    expect(shown.getCurrentResult().data).toBeUndefined();
    await vi.waitFor(() =>
      expect(shown.getCurrentResult().data).toEqual({ min_app_version: "1.5.0", latest_app_version: "1.8.0" }),
    );
    stop();
    expect(fake.requests("api_call")).toHaveLength(2);
  });

  it("keeps its reads while the session goes on", async () => {
    fake.fixture("api_call", commandCase("api_call", "version"));
    await fill();
    workspace.set({ localIdle: !workspace.get().localIdle });
    expect(queryClient.getQueryData(["version"])).toBeDefined();
  });

  it("marks a read stale after a change", async () => {
    fake.fixture("api_call", commandCase("api_call", "version"));
    await queryClient.query({
      queryKey: ["version"],
      queryFn: () => request(Version, "GET", "/version"),
      staleTime: Infinity,
    });
    expect(queryClient.getQueryState(["version"])?.isInvalidated).toBe(false);
    await invalidate(["version"]);
    expect(queryClient.getQueryState(["version"])?.isInvalidated).toBe(true);
  });

  it("counts as offline only once a connection of the session was lost, so the first connection reads nothing again", () => {
    toLogin();
    const seen: boolean[] = [];
    const stop = onlineManager.subscribe((online) => seen.push(online));
    for (const conn of ["connecting", "connected", "disconnected", "connecting", "connected"] as const) {
      setConn(conn);
      seen.push(onlineManager.isOnline());
    }
    stop();
    // the manager reports the loss and the return; each step's state follows
    expect(seen).toEqual([true, true, false, false, false, true, true]);
  });
});
