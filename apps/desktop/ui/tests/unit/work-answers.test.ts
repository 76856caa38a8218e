// The server's answers that the library and the personal settings read, as the recorded examples give them.
import { describe, expect, it } from "vitest";
import { previewable, type Doc } from "../../src/library/docs";
import { issueKey, loadMcp } from "../../src/data/people";
import { saveProfile } from "../../src/people/status";
import { workspace } from "../../src/store/workspace";
import { installFake } from "./fake";
import { commandCase } from "./fixtures";

const answer = (name: string) => commandCase("api_call", name).answer as Record<string, unknown>;

describe("library documents", () => {
  it("open in the preview only with a kept original of a shown kind up to 20 MB", () => {
    const doc = answer("library document") as unknown as Doc;
    const lost = answer("library document without its original") as unknown as Doc;
    expect([doc.content, doc.has_original, doc.content_type]).toEqual([
      "출장비 정산 규정\n숙박비\t1박 100,000원",
      true,
      "application/msword",
    ]);
    expect([lost.error, lost.has_original]).toEqual(["암호가 걸린 파일입니다", false]);
    const cases: [Partial<Doc>, boolean][] = [
      // the fixture's old binary Word file has no renderer here
      [{}, false],
      [{ filename: "출장비.docx" }, true],
      [{ filename: "출장비.docx", has_original: undefined }, true],
      [{ filename: "출장비.docx", has_original: false }, false],
      [{ filename: null }, false],
      [{ filename: "메모.txt" }, false],
      [{ filename: "계획.PPTX" }, true],
      [{ filename: "안내.pdf", size: 20 * 1024 * 1024 }, true],
      [{ filename: "안내.pdf", size: 20 * 1024 * 1024 + 1 }, false],
    ];
    expect(cases.map(([c]) => previewable({ ...doc, ...c }))).toEqual(cases.map(([, want]) => want));
    expect(previewable({ ...lost, has_original: true })).toBe(true);
  });
});

describe("personal settings", () => {
  it("read the tool keys of this sign-in and the others, and none", async () => {
    const keys = commandCase("api_call", "mcp keys");
    const none = commandCase("api_call", "mcp keys none");
    installFake().fixture("api_call", keys, none);
    expect(await loadMcp()).toEqual(keys.answer);
    expect(await loadMcp()).toEqual({ current: null, others: [] });
  });

  it("issue a key with its scope in the query and read it from the answer", async () => {
    const c = commandCase("api_call", "mcp key issue");
    const fake = installFake().fixture("api_call", c);
    expect(await issueKey({ integrations: true, admin: false })).toBe("qm_mcp_0123456789abcdef");
    expect(fake.args("api_call")).toEqual(c.args);
  });

  it("send the changed profile keys and take the answer as the member's record", async () => {
    const c = commandCase("api_call", "profile change");
    const fake = installFake().fixture("api_call", c);
    await saveProfile({ timezone: "Europe/Berlin", avatar_url: "https://cdn.example.com/avatars/minji.jpg" });
    expect(fake.args("api_call")).toEqual(c.args);
    const member = workspace.get().members["0190a1b2-0000-4000-8000-000000000001"];
    expect([member?.profile.timezone, member?.user.avatar_url]).toEqual([
      "Europe/Berlin",
      "https://cdn.example.com/avatars/minji.jpg",
    ]);
  });
});
