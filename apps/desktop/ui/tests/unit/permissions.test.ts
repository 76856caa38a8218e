import { describe, expect, it } from "vitest";
import {
  EDITOR_ORDER,
  PERMISSIONS,
  combine,
  flag,
  has,
  hasAny,
  permissionsToWire,
  toPermissions,
  ADMIN_MENU_PERMISSIONS,
} from "../../src/model/permissions";
import { myPermissions } from "../../src/store/workspace";
import { gatewayEvent } from "./fixtures";

describe("permissions", () => {
  it("the table has 35 distinct bits 0..34 and the editor order lists each once", () => {
    expect(PERMISSIONS.map((p) => p.bit).sort((a, b) => a - b)).toEqual([...Array(35).keys()]);
    expect([...EDITOR_ORDER].sort()).toEqual(PERMISSIONS.map((p) => p.name).sort());
  });

  it("bits above 31 survive: a 32-bit operator would lose them", () => {
    const me = gatewayEvent("ready").d.me;
    const set = myPermissions({ me });
    expect(has(set, "APPEAR_OFFLINE")).toBe(true);
    expect(has(set, "USE_AI")).toBe(true);
    expect(has(set, "ADMINISTRATOR")).toBe(false);
    expect((me.permissions | 0) & (2 ** 32)).toBe(0); // what the bit operators would have said
    expect(has(toPermissions(2 ** 34), "CREATE_APPS")).toBe(true);
    expect(has(toPermissions(2 ** 34), "ADMINISTRATOR")).toBe(false);
  });

  it("a set has a combination only when all its bits are present", () => {
    const set = combine("SEND_MESSAGES", "ATTACH_FILES");
    expect(has(set, combine("SEND_MESSAGES", "ATTACH_FILES"))).toBe(true);
    expect(has(set, combine("SEND_MESSAGES", "SHARE_P2P"))).toBe(false);
    expect(hasAny(flag("MANAGE_SERVER"), ADMIN_MENU_PERMISSIONS)).toBe(true);
    expect(hasAny(flag("SEND_MESSAGES"), ADMIN_MENU_PERMISSIONS)).toBe(false);
  });

  it.each([
    [4295228416, 4295228416n],
    ["17179869184", 17179869184n],
    [-1, 0n],
    [1.5, 0n],
    [null, 0n],
    ["0x10", 0n],
  ])("reads %j", (wire, set) => {
    expect(toPermissions(wire)).toBe(set);
  });

  it("writes back the exact number", () => {
    expect(permissionsToWire(flag("CREATE_APPS") | flag("ADMINISTRATOR"))).toBe(2 ** 34 + 1);
  });
});
