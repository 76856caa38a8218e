import { describe, expect, it } from "vitest";
import type { ClientDevice, Member } from "../../src/model/types";
import { availability, contactAddress, deviceKinds, localTime } from "../../src/people/profile";

const NOW = new Date("2026-03-02T03:00:00Z");
const hhmm = (d: Date) => d.toISOString().slice(11, 16);

const member = (over: Partial<Member> = {}, profile: Partial<Member["profile"]> = {}): Member => ({
  user: { id: "b", username: "b.kim", display_name: "김비", is_bot: false },
  role_ids: [],
  online: true,
  is_disabled: false,
  ...over,
  profile: { away: false, ...profile },
});

describe("availability", () => {
  it.each<[string, Member, boolean, string]>([
    ["a disabled account, even while the connection is down", member({ is_disabled: true }), false, "비활성 계정"],
    ["anyone while the connection is down", member(), false, "연결 확인 중"],
    [
      "do-not-disturb that has not run out",
      member({}, { dnd_until: "2026-03-02T05:30:00Z" }),
      true,
      "알림 중지 · 05:30까지",
    ],
    ["do-not-disturb that has run out", member({}, { dnd_until: "2026-03-02T02:59:00Z" }), true, "온라인"],
    ["away by his own choice", member({}, { away: true }), true, "자리 비움"],
    ["away by idleness", member({ auto_away: true }), true, "자리 비움"],
    ["away but not connected", member({ online: false, auto_away: true }), true, "오프라인"],
    ["online", member(), true, "온라인"],
  ])("%s", (_, m, connected, want) => {
    expect(availability(m, connected, NOW, hhmm)).toBe(want);
  });
});

describe("device kinds", () => {
  it.each<[ClientDevice[] | undefined, string[]]>([
    [undefined, []],
    [["mobile"], ["모바일"]],
    [
      ["mobile", "desktop", "mobile"],
      ["모바일 우선", "PC 앱"],
    ],
    [
      ["desktop", "mobile"],
      ["PC 앱", "모바일"],
    ],
    [["unknown", "web"], ["웹"]],
    [["web", "unknown", "web"], ["웹"]],
    [["desktop"], ["PC 앱"]],
  ])("%j", (devices, want) => {
    expect(deviceKinds(devices)).toEqual(want);
  });
});

describe("local time", () => {
  it("is the time of day in the person's zone, and nothing for a zone the engine does not know", () => {
    expect(localTime("Asia/Seoul", NOW)).toBe("12:00");
    expect(localTime("Europe/Berlin", NOW)).toBe("04:00");
    const at = new Date("2026-06-03T10:05:00Z");
    expect([localTime("Asia/Seoul", at), localTime("UTC", at)]).toEqual(["19:05", "10:05"]);
    expect([localTime("Mars/Base", NOW), localTime("", NOW), localTime(7, NOW), localTime(undefined, NOW)]).toEqual([
      null,
      null,
      null,
      null,
    ]);
  });
});

describe("contact links", () => {
  it.each<["mail" | "phone", unknown, string | null]>([
    ["mail", " b.kim@example.com ", "b.kim@example.com"],
    ["mail", "b.kim@example.com?cc=x@evil.example", null],
    ["mail", "a@b.com,c@d.com", null],
    ["mail", "b kim@example.com", null],
    ["mail", "no-at-sign", null],
    ["mail", null, null],
    ["phone", "010-1234-5678", "01012345678"],
    ["phone", "+82 (2) 123-4567", "+8221234567"],
    // anything but digits and the usual separators leaves the number unlinked
    ["phone", "010-1234-5678&x=<b>", null],
    ["phone", "02-123-4567 ext", null],
    ["phone", "javascript:alert(1)", null],
    ["phone", "1+2", "12"],
    ["phone", "내선 없음", null],
    ["phone", "", null],
    ["phone", null, null],
    ["phone", 42, null],
  ])("%s %j", (kind, value, want) => {
    expect(contactAddress(kind, value)).toBe(want);
  });
});
