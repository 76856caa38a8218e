import { describe, expect, it } from "vitest";
import type { Attachment, P2pFile } from "../../src/model/types";
import type { Transfer } from "../../src/conversation/sending";
import {
  applyCloud,
  cardView,
  newestTransfer,
  type CardInput,
  type CloudEntry,
} from "../../src/conversation/sharedFiles";
import { albumLayout, isAlbum, isExpired, nextExpiryIn, retentionLine } from "../../src/conversation/retention";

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

  it("the expiry line is in the 24-hour clock with the extensions made", () => {
    const line = retentionLine({ expires_at: new Date(2026, 5, 2, 15, 4).toISOString(), extensions: 2 });
    expect(line).toMatch(/^2026년 6월 2일 15:04 만료 · 연장 2\/3회$/);
  });
});
