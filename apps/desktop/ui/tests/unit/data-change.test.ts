import { describe, expect, it } from "vitest";
import { changeText } from "../../src/data/query";

describe("a change's failure in the words of the screen that sent it", () => {
  const taken = "이름이 이미 쓰입니다";
  it.each([
    ["a taken name in the screen's words", new Error("group already exists"), taken, taken],
    [
      "a taken name as said when the screen has no words for it",
      new Error("group already exists"),
      undefined,
      "group already exists",
    ],
    ["any other failure as it is said", new Error("not allowed"), taken, "not allowed"],
  ])("%s", (_, error, words, shown) => {
    expect(changeText(error, words)).toBe(shown);
  });
});
