import { describe, expect, it } from "vitest";
import type { Attachment, Member, P2pFile } from "../../src/model/types";
import {
  newestPoll,
  pollBars,
  pollSummary,
  readBallot,
  readLadder,
  readPoll,
  type Poll,
} from "../../src/conversation/poll";
import { walk, walkMs, walkedLine } from "../../src/conversation/ladder";
import { readReceipts, receiptGroups, receiptPeople } from "../../src/conversation/receipts";
import { loadQueue, reduceImage, thumbSize } from "../../src/conversation/thumbnails";
import type { Transfer } from "../../src/conversation/sending";
import {
  applyCloud,
  cardView,
  newestTransfer,
  type CardInput,
  type CloudEntry,
} from "../../src/conversation/sharedFiles";
import {
  albumLayout,
  isAlbum,
  isExpired,
  nextExpiryIn,
  retentionLine,
  swipeStep,
} from "../../src/conversation/retention";

const FILE: P2pFile = {
  offer_id: "o1",
  filename: "설계안.pdf",
  size: 1000,
  withdrawn: false,
  cloud_attachment_id: null,
};

const transfer = (over: Partial<Transfer>): Transfer => ({
  id: "t",
  mode: "p2p",
  direction: "send",
  filename: FILE.filename,
  total: 1000,
  bytes: 250,
  peer: null,
  fileId: "o1",
  state: "active",
  error: null,
  startedAt: 0,
  endedAt: null,
  route: null,
  rate: 0,
  lastAt: 0,
  lastBytes: 0,
  ...over,
});

const input = (over: Partial<CardInput>): CardInput => ({
  file: FILE,
  owner: false,
  ownerName: "박준호",
  shared: true,
  direct: null,
  viaCloud: null,
  cloud: null,
  waited: 0,
  canUpload: true,
  canShare: true,
  uploadLimit: 10_000,
  ...over,
});

describe("shared-file card", () => {
  it.each<[string, Partial<CardInput>, string, string[]]>([
    ["owner waiting", { owner: true, waited: 9_999 }, "상대방 응답 대기 중", ["unshare"]],
    ["owner unanswered", { owner: true, waited: 10_000 }, "상대방 응답 없음", ["unshare", "upload"]],
    [
      "unanswered, too large for the cloud",
      { owner: true, waited: 10_000, uploadLimit: 999 },
      "상대방 응답 없음",
      ["unshare"],
    ],
    ["unanswered, no upload right", { owner: true, waited: 10_000, canUpload: false }, "상대방 응답 없음", ["unshare"]],
    ["owner sending", { owner: true, waited: 20_000, direct: transfer({}) }, "보내는 중", ["unshare"]],
    ["owner delivered", { owner: true, waited: 20_000, direct: transfer({ state: "done" }) }, "전송 완료", ["unshare"]],
    [
      "owner failed",
      { owner: true, waited: 20_000, direct: transfer({ state: "failed" }) },
      "직접 전송 실패",
      ["unshare", "upload"],
    ],
    [
      "owner uploading to the cloud",
      { owner: true, waited: 20_000, cloud: { state: "uploading", bytes: 500, total: 1000 } },
      "클라우드에 올리는 중 50%",
      ["unshare"],
    ],
    [
      "owner cloud failed",
      { owner: true, cloud: { state: "failed", error: "x" } },
      "클라우드 업로드 실패",
      ["unshare"],
    ],
    [
      "owner cloud cancelled",
      { owner: true, viaCloud: transfer({ mode: "server", state: "cancelled" }) },
      "클라우드 업로드 취소됨",
      ["unshare"],
    ],
    ["owner no longer shares", { owner: true, shared: false }, "공유가 중지된 파일입니다", ["restart"]],
    [
      "withdrawn, may not share",
      { owner: true, file: { ...FILE, withdrawn: true }, canShare: false },
      "공유가 중지된 파일입니다",
      [],
    ],
    ["receiver", {}, "박준호님에게 직접 받기", ["receive", "cloudReceive"]],
    ["receiver, above the upload limit", { uploadLimit: 999 }, "박준호님에게 직접 받기", ["receive"]],
    ["receiving", { direct: transfer({ direction: "receive" }) }, "받는 중", []],
    ["received", { direct: transfer({ direction: "receive", state: "done" }) }, "전송 완료", ["open", "reveal"]],
    [
      "cloud requested",
      { cloud: { state: "waiting" } },
      "박준호님 PC에 클라우드 업로드를 요청하는 중…",
      ["cloudCancel"],
    ],
    [
      "owner uploading",
      { cloud: { state: "uploading", bytes: 1, total: 4 } },
      "박준호님 PC에서 클라우드에 올리는 중 25%",
      ["cloudCancel"],
    ],
    [
      "owner uploading, size unknown",
      { cloud: { state: "uploading", bytes: 1, total: 0 } },
      "박준호님 PC에서 클라우드에 올리는 중…",
      ["cloudCancel"],
    ],
    [
      "downloading the cloud copy",
      {
        cloud: { state: "ready", attachmentId: "a" },
        viaCloud: transfer({ mode: "server", direction: "receive", bytes: 750 }),
      },
      "클라우드에서 받는 중 75%",
      [],
    ],
    [
      "cloud copy downloaded",
      { viaCloud: transfer({ mode: "server", direction: "receive", state: "done" }) },
      "클라우드에서 받았습니다",
      ["open", "reveal"],
    ],
    ["withdrawn for the receiver", { file: { ...FILE, withdrawn: true } }, "공유가 중지된 파일입니다", []],
  ])("%s", (_, over, status, actions) => {
    const v = cardView(input(over));
    expect(v.status).toBe(status);
    expect(v.actions).toEqual(actions);
  });

  it("a failed cloud delivery or direct receive says why beside the card", () => {
    expect(cardView(input({ cloud: { state: "failed", error: "업로드하지 못했습니다." } })).error).toBe(
      "업로드하지 못했습니다.",
    );
    expect(cardView(input({ direct: transfer({ direction: "receive", state: "failed", error: "" }) })).error).toBe(
      "직접 전송 실패",
    );
  });

  it("cloud events keep one entry per offer and a cancellation removes it", () => {
    let t: Record<string, CloudEntry> = {};
    t = applyCloud(t, { kind: "waiting", offer_id: "o1" });
    t = applyCloud(t, { kind: "uploading", offer_id: "o1", bytes: 5, total: 10 });
    t = applyCloud(t, { kind: "waiting", offer_id: "o2" });
    expect(t).toEqual({ o1: { state: "uploading", bytes: 5, total: 10 }, o2: { state: "waiting" } });
    const same = applyCloud(t, { kind: "requested", requester: "u" });
    expect(same).toBe(t);
    expect(applyCloud(t, { kind: "cancelled", offer_id: "o1" })).toEqual({ o2: { state: "waiting" } });
  });

  it("the card follows the newest transfer of its files in the asked mode", () => {
    const table = {
      a: transfer({ id: "a", startedAt: 1, state: "failed" }),
      b: transfer({ id: "b", startedAt: 5 }),
      c: transfer({ id: "c", startedAt: 9, mode: "server" }),
      d: transfer({ id: "d", startedAt: 7, mode: "server", fileId: "att" }),
    };
    expect(newestTransfer(table, ["o1"], "p2p")?.id).toBe("b");
    expect(newestTransfer(table, ["att", null], "server")?.id).toBe("d");
    expect(newestTransfer(table, [null], "p2p")).toBeNull();
  });
});

const photo = (id: string, expires?: string, type = "image/jpeg"): Attachment => ({
  id,
  filename: `${id}.jpg`,
  size: 100,
  content_type: type,
  retention: expires ? { expires_at: expires, extensions: 1 } : null,
});

describe("albums and kept attachments", () => {
  const NOW = Date.parse("2026-06-02T00:00:00Z");

  it.each<[string, Attachment[], boolean]>([
    ["two photos", [photo("a"), photo("b")], true],
    ["one photo", [photo("a")], false],
    [
      "a photo and a document",
      [photo("a"), { id: "d", filename: "d.pdf", size: 1, content_type: "application/pdf" }],
      false,
    ],
    ["a photo type that does not preview", [photo("a"), photo("b"), photo("c", undefined, "image/heic")], true],
    ["one preview image and a heic photo", [photo("a"), photo("c", undefined, "image/heic")], false],
  ])("%s: album %s", (_, files, want) => {
    expect(isAlbum(files)).toBe(want);
  });

  it("six photos show four with +2; expired photos are dropped and counted", () => {
    const six = ["1", "2", "3", "4", "5", "6"].map((id) => photo(id));
    const l = albumLayout(six, NOW);
    expect(l.grid.map((f) => f.id)).toEqual(["1", "2", "3", "4"]);
    expect(l.more).toBe(2);
    const mixed = [photo("old", "2026-06-01T23:59:59Z"), photo("new", "2026-06-03T00:00:00Z"), photo("n2")];
    expect(albumLayout(mixed, NOW)).toMatchObject({ more: 0, expired: 1 });
    expect(albumLayout(mixed, NOW).live.map((f) => f.id)).toEqual(["new", "n2"]);
  });

  it("an attachment expires at its time exactly; one without a readable record never does", () => {
    expect(isExpired(photo("a", "2026-06-02T00:00:00Z"), NOW)).toBe(true);
    expect(isExpired(photo("a", "2026-06-02T00:00:01Z"), NOW)).toBe(false);
    expect(isExpired({ retention: { expires_at: "soon" } }, NOW)).toBe(false);
    expect(isExpired(photo("a"), NOW)).toBe(false);
  });

  it("the next look at the expiry waits at least 1 ms and at most a day", () => {
    expect(nextExpiryIn([photo("a", "2026-06-02T00:00:05Z"), photo("b", "2026-06-02T00:00:02Z")], NOW)).toBe(2000);
    expect(nextExpiryIn([photo("a", "2026-07-01T00:00:00Z")], NOW)).toBe(86_400_000);
    expect(nextExpiryIn([photo("a", "2026-06-01T00:00:00Z"), photo("b")], NOW)).toBeNull();
  });

  it.each([
    [46, 0, -1],
    [-46, 30, 1],
    [45, 0, 0],
    [60, 40, 0],
    [61, 40, -1],
  ])("a swipe of %i, %i px moves %i", (dx, dy, want) => {
    expect(swipeStep(dx, dy)).toBe(want);
  });

  it("the expiry line is in the 24-hour clock with the extensions made", () => {
    const line = retentionLine({ expires_at: new Date(2026, 5, 2, 15, 4).toISOString(), extensions: 2 });
    expect(line).toMatch(/^2026년 6월 2일 15:04 만료 · 연장 2\/3회$/);
  });
});

describe("polls", () => {
  const poll = (over: Partial<Poll> = {}): Poll => ({
    kind: "poll",
    title: "회식 날짜",
    options: ["월", "화", "수"],
    multiple: false,
    anonymous: true,
    deadline: null,
    closed: false,
    participants: 3,
    counts: [2, 1, 0],
    version: 1,
    ...over,
  });
  const NOW = Date.parse("2026-06-02T00:00:00Z");

  it("reads the tool as the native side writes it and refuses what is not a poll", () => {
    const wire = {
      kind: "poll",
      title: "t",
      options: ["a", "b"],
      multiple: true,
      anonymous: false,
      deadline: null,
      closed: false,
      participants: 0,
      counts: [0, 0],
      version: 3,
    };
    expect(readPoll(wire)).toEqual({ ...wire, kind: "poll" });
    expect(readPoll({ kind: "ladder", title: "t", players: [], rows: [] })).toBeNull();
    expect(readPoll({ kind: "poll", title: "t", options: [1] })).toBeNull();
    expect(readLadder({ kind: "ladder", title: "t", players: ["a"], rows: [[0], []] })).toEqual({
      kind: "ladder",
      title: "t",
      players: ["a"],
      rows: [[0], []],
    });
  });

  it("shows the newest version at hand; a later source wins a tie", () => {
    const a = poll({ version: 2 }),
      b = poll({ version: 5 }),
      c = poll({ version: 5, closed: true });
    expect(newestPoll(a, b, c)).toBe(c);
    expect(newestPoll(c, a)).toBe(c);
    expect(newestPoll(undefined, a, null)).toBe(a);
  });

  it.each<[string, Partial<Poll>, string]>([
    ["open", {}, "진행 중 · 익명 · 단일 선택 · 3명 참여"],
    ["marked closed", { closed: true, anonymous: false, multiple: true }, "마감 · 공개 · 복수 선택 · 3명 참여"],
    ["deadline passed", { deadline: "2026-06-01T23:59:59Z" }, "마감 · 익명 · 단일 선택 · 3명 참여"],
    ["deadline ahead", { deadline: "2026-06-02T00:00:01Z" }, "진행 중 · 익명 · 단일 선택 · 3명 참여"],
  ])("summary when %s", (_, over, want) => {
    expect(pollSummary(poll(over), NOW)).toBe(want);
  });

  it("bars count votes against participants, not against votes", () => {
    expect(pollBars(poll({ multiple: true, counts: [3, 2, 0] })).map((b) => b.text)).toEqual([
      "3표 · 100%",
      "2표 · 67%",
      "0표 · 0%",
    ]);
    expect(pollBars(poll({ participants: 0, counts: [] })).map((b) => b.text)).toEqual([
      "0표 · 0%",
      "0표 · 0%",
      "0표 · 0%",
    ]);
  });

  it("reads the ballot with its voters per option", () => {
    const b = readBallot({
      poll: poll({ anonymous: false }),
      my_choices: [1, "x"],
      voters: [["u1", { user_id: "u2" }], [], null],
    });
    expect(b.poll?.title).toBe("회식 날짜");
    expect(b.mine).toEqual([1]);
    expect(b.voters).toEqual([["u1", "u2"], [], []]);
    expect(readBallot(null)).toEqual({ poll: null, mine: [], voters: [] });
  });
});

describe("ladders", () => {
  it.each<[string, number[][], number, number[]]>([
    ["no rungs", [[], []], 1, [1, 1, 1]],
    ["a rung at the column moves right", [[0]], 0, [0, 1]],
    ["a rung to the left moves left", [[0]], 1, [1, 0]],
    ["a rung elsewhere leaves the column", [[2]], 0, [0, 0]],
    ["the first matching rung of a row counts", [[1, 0]], 1, [1, 2]],
    ["several rows", [[0], [1], [0, 2]], 0, [0, 1, 2, 3]],
  ])("%s", (_, rows, start, want) => {
    expect(walk(rows, start)).toEqual(want);
  });

  it("every player lands on a different column", () => {
    const rows = [[0, 2], [1], [0, 3], [2], [1, 3]];
    const ends = [0, 1, 2, 3, 4].map((p) => walk(rows, p).at(-1));
    expect(new Set(ends).size).toBe(5);
  });

  it("a walk lasts by its crossings, or 1.5 s with reduced motion", () => {
    expect(walkMs([0, 0, 0], false)).toBe(2710);
    expect(walkMs([0, 1, 1, 0], false)).toBe(3190);
    expect(walkMs([0, 1, 0], true)).toBe(1500);
  });

  // two rows, a rung in the first: enter 260 ms, down 725 ms, across 240 ms, down 725 ms, bottom 1 s
  const path = [0, 1, 1];
  const full = [
    { col: 0, row: 0 },
    { col: 0, row: 1 },
    { col: 1, row: 1 },
    { col: 1, row: 2 },
    { col: 1, row: 3 },
  ];
  it.each<[string, number, { col: number; row: number }[]]>([
    ["waits at the top while entering", 200, [{ col: 0, row: 0 }]],
    [
      "starts a step slowly",
      260 + 725 / 4,
      [
        { col: 0, row: 0 },
        { col: 0, row: 0.15625 },
      ],
    ],
    [
      "is halfway down at half the step",
      260 + 725 / 2,
      [
        { col: 0, row: 0 },
        { col: 0, row: 0.5 },
      ],
    ],
    ["keeps the corner it passed while crossing", 260 + 725 + 120, [...full.slice(0, 2), { col: 0.5, row: 1 }]],
    ["is still on its way just before the end", walkMs(path, false) - 500, [...full.slice(0, 4), { col: 1, row: 2.5 }]],
    ["draws the whole path once the walk's time is over", walkMs(path, false), full],
    ["and after it", Infinity, full],
  ])("the walker %s", (_, elapsed, want) => {
    expect(walkedLine(path, elapsed)).toEqual(want);
  });
});

describe("read receipts", () => {
  const member = (id: string, name: string, username: string, profile: Record<string, unknown> = {}): Member => ({
    user: { id, username, display_name: name, is_bot: false },
    role_ids: [],
    online: true,
    is_disabled: false,
    profile: { away: false, ...profile },
  });
  const members = {
    a: member("a", "하나", "hana", { org_unit_id: "u2", title: "대리" }),
    b: member("b", "가람", "garam", { department: "영업부" }),
  };
  const units = [
    { id: "u1", name: "본사", position: 0, parent_id: null, leader_id: null },
    { id: "u2", name: "개발팀", position: 0, parent_id: "u1", leader_id: null },
  ];

  it("names and describes each person, unknown ones too, by Korean collation", () => {
    const people = receiptPeople(
      readReceipts({ receipts: [{ user_id: "a", read: true }, { user_id: "b" }, { user_id: "z", read: true }, {}] }),
      members,
      units,
    );
    expect(people).toEqual([
      { userId: "b", name: "가람", detail: "영업부 · @garam", read: false },
      { userId: "z", name: "알 수 없는 사용자", detail: "", read: true },
      { userId: "a", name: "하나", detail: "본사 › 개발팀 · 대리 · @hana", read: true },
    ]);
  });

  it("groups with their counts and empty texts, and counts found against all while searching", () => {
    const people = receiptPeople(
      readReceipts([
        { user_id: "a", read: true },
        { user_id: "b", read: true },
      ]),
      members,
      units,
    );
    expect(receiptGroups(people, "").map((g) => [g.title, g.count, g.people.length, g.empty])).toEqual([
      ["안 읽음", "0명", 0, "모두 읽었습니다."],
      ["읽음", "2명", 2, "아직 읽은 사람이 없습니다."],
    ]);
    expect(receiptGroups(people, "개발").map((g) => [g.count, g.people.map((p) => p.userId), g.empty])).toEqual([
      ["0 / 0명", [], "검색 결과가 없습니다."],
      ["1 / 2명", ["a"], "검색 결과가 없습니다."],
    ]);
  });
});

describe("image load queue", () => {
  it("runs two at once; the third starts when one of the first two ends, and a failure frees its place", async () => {
    const run = loadQueue(2);
    const started: number[] = [];
    const finish: Record<number, (ok: boolean) => void> = {};
    const job = (n: number) => () =>
      new Promise<number>((resolve, reject) => {
        started.push(n);
        finish[n] = (ok) => (ok ? resolve(n) : reject(new Error(String(n))));
      });
    const results = [1, 2, 3, 4].map((n) => run(job(n)).catch(() => -n));
    await Promise.resolve();
    expect(started).toEqual([1, 2]);
    finish[2]!(false);
    await expect(results[1]).resolves.toBe(-2);
    expect(started).toEqual([1, 2, 3]);
    finish[1]!(true);
    await expect(results[0]).resolves.toBe(1);
    expect(started).toEqual([1, 2, 3, 4]);
  });
});

describe("thumbnail reduction", () => {
  it.each([
    [960, 480, 480, 240],
    [480, 2000, 115, 480],
    [300, 200, 300, 200],
    [100_000, 1, 480, 1],
  ])("%i×%i → %i×%i", (w, h, tw, th) => {
    expect(thumbSize(w, h)).toMatchObject({ width: tw, height: th });
  });

  it("keeps small blobs, and any blob where images cannot be decoded, as they are", async () => {
    const small = new Blob([new Uint8Array(262_144)]);
    const large = new Blob([new Uint8Array(262_145)]);
    await expect(reduceImage(small, () => true)).resolves.toBe(small);
    expect(typeof createImageBitmap).toBe("undefined");
    await expect(reduceImage(large, () => true)).resolves.toBe(large);
  });
});
