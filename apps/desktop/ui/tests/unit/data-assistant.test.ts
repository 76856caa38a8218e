// The texts the assistant writes, against the contract's examples: a translated message and a
// rewritten draft.
import { describe, expect, it } from "vitest";
import { contractTable } from "./contractTable";
import { installFake } from "./fake";
import { composeText, translateText } from "../../src/data/assistant";
import { translateMessage, translationStore } from "../../src/conversation/translations";
import { MemoryStorage } from "./memoryStorage";

const MESSAGE = "01973c5e-8b00-7000-8000-000000000002";

contractTable("assistant writing", [
  {
    fixture: "assistant writing help",
    run: async () => ({ text: await composeText({ text: "내일 회의 가능?", action: "polish", target: null }) }),
    reads: { text: "내일 회의가 가능하신지 여쭤봐도 될까요?" },
    damage: () => ({ text: ["내일 회의가 가능하신지"] }),
  },
  {
    fixture: "assistant message translation",
    run: async () => ({ text: await translateText(MESSAGE, "en") }),
    reads: { text: "The release is on Friday." },
    damage: () => ({ text: 5 }),
  },
]);

describe("a message translated", () => {
  it.each([
    ["the translation", { text: "The release is on Friday." }, { text: "The release is on Friday.", error: "" }],
    ["an answer without a text as an empty one", null, { text: "", error: "" }],
    [
      "an answer of another shape as its error",
      { text: 5 },
      { text: null, error: expect.stringMatching(/^잘못된 응답: /) },
    ],
  ])("shows %s", async (_name, answer, shown) => {
    installFake().on("api_call", () => ({ ok: answer }));
    await translateMessage({ id: MESSAGE, content: "금요일에 배포합니다." }, "en", new MemoryStorage());
    expect(translationStore.get().byMessage[MESSAGE]).toEqual({ target: "en", ...shown });
  });
});
