import { beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "./memoryStorage";

vi.stubGlobal("localStorage", new MemoryStorage());

const { compareVersions, startupStep, updates, ATTEMPTED_KEY, onEnterApp, checkUpdate } =
  await import("../../src/store/updates");
const { installFake } = await import("./fake");
const { commandCase } = await import("./fixtures");
const { toLogin } = await import("../../src/store/workspace");

describe("version comparison", () => {
  it.each([
    ["1.4.0", "1.4.0-beta", 1],
    ["1.3.9", "1.4", -1],
    ["v1.7.0", "1.7.0", 0],
    ["1.10.0", "1.9.9", 1],
    ["1.4.0-alpha", "1.4.0-beta", -1],
    ["1.4.0-rc-2", "1.4.0-rc", 0],
    ["1.4", "1.4.0", 0],
    ["1.x.0", "1.0.0", 0],
    ["2", "1.99.99", 1],
    // pre-releases by semantic-version precedence
    ["1.8.0-beta.10", "1.8.0-beta.2", 1],
    ["1.8.0-beta.2", "1.8.0-beta.2", 0],
    ["1.8.0-beta", "1.8.0-beta.1", -1],
    ["1.8.0-beta.1", "1.8.0-beta.x", -1],
    ["1.8.0-alpha.9", "1.8.0-beta.1", -1],
    ["1.8.0-rc.1", "1.8.0-beta.11", 1],
    ["1.8.0-2", "1.8.0-10", -1],
    ["1.8.0-99999999999999999999", "1.8.0-99999999999999999998", 1],
    ["1.8.0-beta.10", "1.8.0", -1],
  ])("%s vs %s", (a, b, r) => {
    expect(Math.sign(compareVersions(a, b))).toBe(r);
    expect(Math.sign(compareVersions(b, a))).toBe(-r || 0);
  });
});

describe("start-up update step", () => {
  const withSource = commandCase("build_info", "with update source");
  const found = commandCase("check_update", "found");

  beforeEach(() => {
    localStorage.clear();
    updates.set({ build: null, available: null, error: null, installing: false, automatic: true, required: null });
  });

  it("installs a found update once and remembers the attempt", async () => {
    const fake = installFake()
      .fixture("build_info", withSource)
      .fixture("check_update", found)
      .on("install_update", () => ({ ok: null }));
    await startupStep();
    expect(fake.requests("install_update")).toHaveLength(1);
    expect(localStorage.getItem(ATTEMPTED_KEY)).toBe("1.7.0->1.8.0");
  });

  it("does not install the same update again after an unfinished install", async () => {
    localStorage.setItem(ATTEMPTED_KEY, "1.7.0->1.8.0");
    const fake = installFake()
      .fixture("build_info", withSource)
      .fixture("check_update", found)
      .on("install_update", () => ({ ok: null }));
    await startupStep();
    expect(fake.requests("install_update")).toHaveLength(0);
    expect(updates.get().error).toBe("지난 설치가 완료되지 않았습니다. 지금 업데이트를 눌러 다시 시도하세요.");
  });

  it("forgets the attempt when the install fails", async () => {
    installFake()
      .fixture("build_info", withSource)
      .fixture("check_update", found)
      .on("install_update", () => ({ err: "서명이 올바르지 않습니다." }));
    await startupStep();
    expect(localStorage.getItem(ATTEMPTED_KEY)).toBeNull();
    expect(updates.get().error).toBe("서명이 올바르지 않습니다.");
  });

  it("skips without an update source or with automatic installs off", async () => {
    let fake = installFake()
      .fixture("build_info", commandCase("build_info", "without update source"))
      .fixture("check_update", found);
    await startupStep();
    expect(fake.requests("check_update")).toHaveLength(0);
    updates.set({ build: null, automatic: false });
    fake = installFake().fixture("build_info", withSource).fixture("check_update", found);
    await startupStep();
    expect(fake.requests("check_update")).toHaveLength(0);
  });

  it("gives up on a check that takes longer than 3.5 s", async () => {
    vi.useFakeTimers();
    let late: (v: unknown) => void = () => {};
    const fake = installFake()
      .fixture("build_info", withSource)
      .on("check_update", () => new Promise((r) => (late = r as (v: unknown) => void)));
    const step = startupStep();
    await vi.advanceTimersByTimeAsync(3500);
    await step;
    expect(fake.requests("install_update")).toHaveLength(0);
    late({ ok: found.answer });
    await vi.runAllTimersAsync();
    expect(fake.requests("install_update")).toHaveLength(0);
    vi.useRealTimers();
  });

  it("a second check while one runs shares it", async () => {
    let answer: (v: unknown) => void = () => {};
    const fake = installFake().on("check_update", () => new Promise((r) => (answer = (v) => r({ ok: v }))));
    const a = checkUpdate(),
      b = checkUpdate(true);
    answer(found.answer);
    expect(await a).toEqual(found.answer);
    expect(await b).toEqual(found.answer);
    expect(fake.requests("check_update")).toHaveLength(1);
  });
});

describe("entering the workspace", () => {
  it.each([
    ["1.7.0", { min_app_version: "1.7.0-beta", latest_app_version: "1.7.0" }, null],
    ["1.3.9", { min_app_version: "1.4", latest_app_version: "1.7.0" }, "1.4"],
  ])("build %s against %j requires %s", async (version, answer, required) => {
    updates.set({ build: { version, default_server: "https://s", update_server: "https://u" }, required: null });
    installFake()
      .on("api_call", () => ({ ok: answer }))
      .on("check_update", () => ({ ok: null }));
    await onEnterApp();
    expect(updates.get().required).toBe(required);
  });

  it("drops the server's demands when they arrive after sign-out", async () => {
    updates.set({
      build: { version: "1.3.9", default_server: "https://s", update_server: "https://u" },
      required: null,
    });
    let answer: () => void = () => {};
    const fake = installFake()
      .on(
        "api_call",
        () => new Promise((r) => (answer = () => r({ ok: { min_app_version: "1.4", latest_app_version: "1.8.0" } }))),
      )
      .on("check_update", () => ({ ok: null }));
    const entering = onEnterApp();
    await vi.waitFor(() => expect(fake.requests("api_call")).toHaveLength(1));
    toLogin(null);
    answer();
    await entering;
    expect(updates.get().required).toBeNull();
    expect(fake.requests("check_update")).toHaveLength(0);
  });
});
