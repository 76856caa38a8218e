// The first reading of a server's answer: objects stay, anything else becomes an empty record,
// and a list keeps only the records with an id.
import { describe, expect, it } from "vitest";
import { asObject, withIds } from "../../src/data/records";

describe("asObject", () => {
  it.each([
    ["an object", { a: 1 }, { a: 1 }],
    ["null", null, {}],
    ["an array", [{ a: 1 }], {}],
    ["a text", "x", {}],
    ["a number", 3, {}],
  ])("reads %s", (_name, value, expected) => {
    expect(asObject(value)).toEqual(expected);
  });
});

describe("withIds", () => {
  it("keeps the records with a non-empty text id, in order", () => {
    const list = [{ id: "b", n: 1 }, { id: "" }, { id: 7 }, null, "a", [{ id: "x" }], { n: 2 }, { id: "a" }];
    expect(withIds(list)).toEqual([{ id: "b", n: 1 }, { id: "a" }]);
  });
  it.each([null, undefined, {}, "items", 4])("reads %j as no records", (value) => {
    expect(withIds(value)).toEqual([]);
  });
});
