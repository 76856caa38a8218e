import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFake, type FakeTransport } from "./fake";
import { commandCase } from "./fixtures";
import "../../src/assistant/store";
import { assistantStatus } from "../../src/store/assistant";
import { startSession, toLogin, workspace } from "../../src/store/workspace";
import type { Me } from "../../src/model/types";

const ME: Me = {
  user: { id: "00000000-0000-4000-8000-000000000001", username: "me", display_name: "나", is_bot: false },
  permissions: 0,
  invisible: false,
};
const STATUS = commandCase("api_call", "assistant status");

let fake: FakeTransport;
beforeEach(() => {
  fake = installFake();
  toLogin(null);
});

describe("the assistant's status read at sign-in", () => {
  it.each<[string, () => void, boolean]>([
    [
      "the user's record replaced meanwhile (the gateway's snapshot)",
      () => workspace.set((s) => ({ me: { ...s.me! } })),
      true,
    ],
    ["nothing else happening meanwhile", () => {}, true],
    ["a sign-out meanwhile", () => toLogin(null), false],
  ])("answered after %s", async (_name, meanwhile, enabled) => {
    let release!: () => void;
    const answered = new Promise<void>((resolve) => (release = resolve));
    fake.on("api_call", async () => {
      await answered;
      return { ok: STATUS.answer };
    });
    startSession("https://quillmere.test", ME);
    await vi.waitFor(() => expect(fake.requests("api_call")).toHaveLength(1));
    expect(fake.args("api_call")).toEqual(STATUS.args);
    meanwhile();
    release();
    await vi.waitFor(() => expect(assistantStatus.get().enabled).toBe(enabled));
    // settled: a later look still finds it so
    await new Promise((r) => setTimeout(r, 0));
    expect(assistantStatus.get().enabled).toBe(enabled);
    if (enabled) expect(assistantStatus.get().voice_notes).toBe(true);
  });
});
