import { beforeEach, describe, expect, it } from "vitest";
import {
  AI_VERSION,
  consent,
  gateOf,
  loadConsent,
  PUSH_VERSION,
  readConsent,
  saveConsent,
  setDraft,
  type ConsentState,
} from "../../src/shell/consent";
import { installFake } from "./fake";

const ME = "0190a1b2-0000-4000-8000-000000000001";
const good = {
  user_id: ME,
  terms_version: "terms-2026-11-01-1",
  terms_accepted: true,
  push_version: PUSH_VERSION,
  push: true,
  ai_version: AI_VERSION,
  ai: false,
};

describe("which consent records the interface accepts", () => {
  it.each<[string, unknown]>([
    ["not an object", "accepted"],
    ["null", null],
    ["a list", [good]],
    ["another user's", { ...good, user_id: "0190a1b2-0000-4000-8000-000000000002" }],
    ["without a user", { ...good, user_id: undefined }],
    ["without terms version", { ...good, terms_version: undefined }],
    ["with a null terms version", { ...good, terms_version: null }],
    ["terms accepted as text", { ...good, terms_accepted: "true" }],
    ["terms accepted missing", { ...good, terms_accepted: undefined }],
    ["another push disclosure", { ...good, push_version: "push-2027-01-01-1" }],
    ["another AI disclosure", { ...good, ai_version: "ai-2026-12-14-2" }],
    ["no AI disclosure", { ...good, ai_version: undefined }],
  ])("rejects a record %s", (_, raw) => {
    expect(readConsent(raw, ME)).toBeNull();
  });

  it.each<[string, Record<string, unknown>, { push: unknown; ai: unknown }]>([
    ["decided", good, { push: true, ai: false }],
    ["with the terms not yet accepted", { ...good, terms_accepted: false }, { push: true, ai: false }],
    ["undecided", { ...good, push: null, ai: null }, { push: null, ai: null }],
    ["without choices", { ...good, push: undefined, ai: undefined }, { push: null, ai: null }],
    ["with a choice that is no answer", { ...good, push: "yes", ai: 1 }, { push: null, ai: null }],
  ])("accepts a record %s, reading anything but true or false as undecided", (_, raw, choices) => {
    expect(readConsent(raw, ME)).toEqual({ ...raw, ...choices });
  });

  it("keeps the server's other keys, so the whole record goes back", () => {
    expect(readConsent({ ...good, updated_at: "2026-12-20T00:00:00Z" }, ME)).toMatchObject({
      updated_at: "2026-12-20T00:00:00Z",
    });
  });
});

const state = (over: Partial<ConsentState> = {}): ConsentState => ({
  user: ME,
  record: readConsent(good, ME),
  changed: false,
  loading: false,
  loadError: false,
  fromMenu: false,
  draft: { terms: true, push: true, ai: false },
  saving: false,
  saveError: false,
  ...over,
});
const record = (over: Record<string, unknown>) => readConsent({ ...good, ...over }, ME);

describe("what stands in front of the workspace", () => {
  it.each<[string, Partial<ConsentState>, ReturnType<typeof gateOf>]>([
    ["loading", { record: null, loading: true }, { kind: "loading" }],
    [
      "a first load failed",
      { record: null, loadError: true },
      { kind: "dialog", title: "terms", terms: false, choices: false, fromMenu: false },
    ],
    ["a record this build does not know", { record: null, changed: true }, { kind: "changed" }],
    ["a changed record after an accepted one", { changed: true }, { kind: "changed" }],
    [
      "terms not accepted",
      { record: record({ terms_accepted: false, push: null }) },
      { kind: "dialog", title: "terms", terms: true, choices: true, fromMenu: false },
    ],
    [
      "one choice undecided",
      { record: record({ ai: null }) },
      { kind: "dialog", title: "transfer", terms: false, choices: true, fromMenu: false },
    ],
    [
      "an undecided choice even when opened from the menu",
      { record: record({ push: null }), fromMenu: true },
      { kind: "dialog", title: "transfer", terms: false, choices: true, fromMenu: false },
    ],
    [
      "opened from the menu",
      { fromMenu: true },
      { kind: "dialog", title: "transfer", terms: false, choices: true, fromMenu: true },
    ],
    ["everything decided", {}, { kind: "open" }],
    ["a refusal is a decision", { record: record({ push: false, ai: false }) }, { kind: "open" }],
  ])("%s", (_, over, view) => {
    expect(gateOf(state(over))).toEqual(view);
  });
});

describe("loading and saving the record", () => {
  beforeEach(() => consent.replace(state({ record: null, draft: { terms: false, push: null, ai: null } })));

  it("a background reload that fails keeps the accepted record; a first load that fails says so", async () => {
    installFake().on(
      "api_call",
      () => ({ ok: good }),
      () => ({ err: "network" }),
    );
    await loadConsent("start");
    expect(gateOf(consent.get())).toEqual({ kind: "open" });
    await loadConsent("background");
    expect(consent.get()).toMatchObject({ loadError: false, record: { push: true } });
    expect(gateOf(consent.get())).toEqual({ kind: "open" });

    consent.replace(state({ record: null }));
    await loadConsent("start");
    expect(consent.get().loadError).toBe(true);
  });

  it("a reload that brings another disclosure blocks the workspace until a good record comes", async () => {
    installFake().on(
      "api_call",
      () => ({ ok: good }),
      () => ({ ok: { ...good, push_version: "push-2027-01-01-1" } }),
      () => ({ ok: good }),
    );
    await loadConsent("start");
    await loadConsent("background");
    expect(gateOf(consent.get())).toEqual({ kind: "changed" });
    await loadConsent("background");
    expect(gateOf(consent.get())).toEqual({ kind: "open" });
  });

  it("a reload of the same record keeps the choices the user has not saved", async () => {
    installFake().on("api_call", () => ({ ok: { ...good, ai: null } }));
    await loadConsent("start");
    setDraft({ ai: true });
    await loadConsent("background");
    expect(consent.get().draft).toEqual({ terms: true, push: true, ai: true });
  });

  it("saving puts the whole record with the choices; a failure keeps them and says so", async () => {
    const stored = { ...good, push: null, ai: null, updated_at: "2026-12-20T00:00:00Z" };
    const fake = installFake().on(
      "api_call",
      () => ({ ok: stored }),
      () => ({ err: { code: "http", message: "500" } }),
      (req) => ({ ok: "args" in req ? req.args.body : null }),
    );
    await loadConsent("start");
    setDraft({ push: false, ai: true });
    await saveConsent();
    expect(consent.get()).toMatchObject({ saveError: true, saving: false, draft: { push: false, ai: true } });
    expect(gateOf(consent.get()).kind).toBe("dialog");

    await saveConsent();
    const sent = {
      method: "PUT",
      path: "/users/@me/transfer-consent",
      query: null,
      body: { ...stored, push: false, ai: true },
    };
    expect(fake.args("api_call", 1)).toEqual(sent);
    expect(fake.args("api_call", 2)).toEqual(sent);
    expect(consent.get()).toMatchObject({ saveError: false, record: { push: false, ai: true } });
    expect(gateOf(consent.get())).toEqual({ kind: "open" });
  });

  it("an incomplete choice is never sent", async () => {
    const fake = installFake().on("api_call", () => ({ ok: { ...good, terms_accepted: false, push: null } }));
    await loadConsent("start");
    setDraft({ push: true });
    await saveConsent();
    expect(fake.requests("api_call")).toHaveLength(1);
  });
});
