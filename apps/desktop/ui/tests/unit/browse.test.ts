import { describe, expect, it } from "vitest";
import { directoryRows } from "../../src/workspace/browse";
import { directoryChannels } from "../../src/data/channels";
import type { Channel } from "../../src/model/types";

const ch = (name: string, topic: string | null, extra: Partial<Channel> = {}): Channel => ({
  id: name,
  kind: "text",
  name,
  topic,
  is_private: false,
  position: 0,
  membership: null,
  ...extra,
});
const all = [ch("회의실", "주간 회의"), ch("개발", "배포와 장애 대응"), ch("공지", null), ch("개발-배포", null)];

describe("the channel directory", () => {
  it.each([
    ["", ["개발", "개발-배포", "공지", "회의실"]],
    ["개발", ["개발", "개발-배포"]],
    ["#개발", ["개발", "개발-배포"]],
    ["배포", ["개발", "개발-배포"]],
    ["배포 장애", ["개발"]],
    ["  회의  ", ["회의실"]],
    ["없는말", []],
  ])("the query %j lists %j", (q, want) => {
    expect(directoryRows(all, q).map((c) => c.name)).toEqual(want);
  });

  it("reads channel records only, without direct messages, and a missing membership as none", () => {
    const answer = [
      ch("가", null),
      { id: "x" },
      null,
      ch("대화", null, { kind: "dm" }),
      { ...ch("나", null), membership: undefined },
    ];
    expect(directoryChannels(answer).map((c) => [c.name, c.membership])).toEqual([
      ["가", null],
      ["나", null],
    ]);
    expect(directoryChannels({ channels: [] })).toEqual([]);
  });
});
