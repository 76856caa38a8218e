import { beforeEach, describe, expect, it } from "vitest";
import { installFake, type FakeTransport } from "./fake";
import {
  applyTransfer,
  decideMode,
  isInlineImage,
  photoBatches,
  smoothRate,
  splitTokens,
  transferStatus,
  visibleTransfers,
  type ModeInput,
  type Transfer,
} from "../../src/conversation/sending";
import { sendFiles, sendPhotos } from "../../src/conversation/fileSend";
import type { PickedFile } from "../../src/contract/commands";

const MB = 1024 ** 2;
const file = (name: string, size = 1000, content_type = ""): PickedFile => ({
  token: `t-${name}`,
  name,
  size,
  content_type,
});
const photo = (n: number, size = 1000) => file(`p${n}.jpg`, size, "image/jpeg");
const photos = (n: number) => Array.from({ length: n }, (_, i) => photo(i));

describe("inline images", () => {
  it.each([
    [file("a.png", 1, "image/png"), true],
    [file("a.txt", 1, "image/png"), true],
    [file("a.PNG", 1, ""), true],
    [file("a.heic", 1, "application/octet-stream"), true],
    [file("a.png", 1, "application/pdf"), false],
    [file("a.docx", 1, ""), false],
  ])("%j → %s", (f, want) => {
    expect(isInlineImage(f)).toBe(want);
  });
});

describe("send mode decision", () => {
  const base: ModeInput = { files: [], isDm: true, canUpload: true, canSendDirect: true, uploadLimit: 100 * MB };
  const decide = (over: Partial<ModeInput>) => decideMode({ ...base, ...over });
  it.each([
    [
      "a document in a direct message: both, direct first",
      { files: [file("a.docx")] },
      [true, true, true, "p2p", null],
    ],
    ["photos only: server only", { files: photos(3) }, [true, false, false, "server", null]],
    [
      "a channel: server only",
      { files: [file("a.docx")], isDm: false, canSendDirect: false },
      [true, false, false, "server", null],
    ],
    // the user still chooses: the server card shows why it cannot take the file
    ["one 5 GB file: direct only", { files: [file("big.iso", 5 * 1024 * MB)] }, [false, true, true, "p2p", null]],
    [
      "a direct message without the right to share directly: the server, by choice",
      { files: [file("a.docx")], canSendDirect: false },
      [true, false, true, "server", null],
    ],
    [
      "101 photos",
      { files: photos(101), canSendDirect: false },
      [false, false, false, null, "사진은 한 번에 100장까지 보낼 수 있습니다."],
    ],
    ["100 photos", { files: photos(100) }, [true, false, false, "server", null]],
    [
      "11 files with a document",
      { files: [...photos(10), file("a.docx")] },
      [false, false, false, null, "일반 파일이 포함되면 한 번에 10개까지 보낼 수 있습니다."],
    ],
    [
      "no rights at all",
      { files: [file("a.docx")], canUpload: false, canSendDirect: false },
      [false, false, false, null, "파일을 첨부할 권한이 없습니다."],
    ],
    [
      "too large without direct sending",
      { files: [file("big.iso", 200 * MB)], canSendDirect: false },
      [false, false, false, null, "서버 업로드는 파일당 100MB까지 가능합니다."],
    ],
    [
      "an image beside a document without the right to upload",
      { files: [photo(1), file("a.docx")], canUpload: false },
      [false, false, false, null, "이미지를 첨부하려면 업로드 권한이 필요합니다."],
    ],
    ["nothing picked", { files: [] }, [false, false, false, null, "선택한 파일을 전송할 수 없습니다."]],
  ] as const)("%s", (_n, over, [server, p2p, choose, preferred, refusal]) => {
    expect(decide(over)).toMatchObject({ server, p2p, choose, preferred, refusal });
  });

  it("explains a file too large for the server while direct sending remains", () => {
    expect(decide({ files: [file("big.iso", 200 * MB)] }).serverNote).toBe("파일당 100MB까지 올릴 수 있습니다.");
  });
});

describe("tokens and batches", () => {
  it("direct mode sends inline images apart; without images there is no image list", () => {
    const files = [photo(1), file("a.docx"), photo(2)];
    expect(splitTokens(files, "p2p")).toEqual({ tokens: ["t-a.docx"], imageTokens: ["t-p1.jpg", "t-p2.jpg"] });
    expect(splitTokens([file("a.docx")], "p2p")).toEqual({ tokens: ["t-a.docx"] });
    expect(splitTokens(files, "server")).toEqual({ tokens: ["t-p1.jpg", "t-a.docx", "t-p2.jpg"] });
  });

  it.each([
    [1, [[0, 1]]],
    [10, [[0, 10]]],
    [
      25,
      [
        [0, 10],
        [10, 20],
        [20, 25],
      ],
    ],
  ])("%i photos → %j", (n, want) => {
    expect(photoBatches(n)).toEqual(want);
  });
});

describe("transfer table", () => {
  const T0 = 1_000_000;
  const start = applyTransfer(
    {},
    { kind: "started", id: "x", mode: "server", direction: "send", filename: "a.zip", total: 1000 },
    T0,
  );

  it("smooths the rate: the first event sets it, later ones weigh 0.3, zero elapsed time keeps it", () => {
    let t = applyTransfer(start, { kind: "progress", id: "x", bytes: 100, total: 1000 }, T0 + 1000);
    expect(t.x!.rate).toBe(100);
    t = applyTransfer(t, { kind: "progress", id: "x", bytes: 400, total: 1000 }, T0 + 2000);
    expect(t.x!.rate).toBeCloseTo(0.7 * 100 + 0.3 * 300);
    const same = applyTransfer(t, { kind: "progress", id: "x", bytes: 500, total: 1000 }, T0 + 2000);
    expect(same.x!.rate).toBe(t.x!.rate);
    expect(Number.isFinite(same.x!.rate)).toBe(true);
    expect(smoothRate({ rate: 5, lastAt: 10, lastBytes: 0 }, 100, 10, true)).toBe(5);
  });

  it("ends, shows finished ones for 6 seconds, and ignores events of unknown transfers", () => {
    const done = applyTransfer(start, { kind: "completed", id: "x" }, T0 + 500);
    expect(done.x).toMatchObject({ state: "done", bytes: 1000, endedAt: T0 + 500 });
    expect(visibleTransfers(done, T0 + 6499)).toHaveLength(1);
    expect(visibleTransfers(done, T0 + 6500)).toHaveLength(0);
    const failed = applyTransfer(start, { kind: "failed", id: "x", error: "끊김" }, T0);
    expect(visibleTransfers(failed, T0 + 60_000)).toHaveLength(1);
    expect(applyTransfer(start, { kind: "progress", id: "other", bytes: 1 }, T0)).toBe(start);
  });

  it.each<[string, Partial<Transfer>, string]>([
    ["server upload over https", { bytes: 500, rate: 2 * MB }, "암호화해서 업로드 중 · 50% · 2.0MB/s"],
    ["direct send without a route", { mode: "p2p" }, "박준호와 안전한 연결을 만드는 중…"],
    ["direct send", { mode: "p2p", route: "direct", bytes: 250 }, "박준호에게 암호화해서 보내는 중 · 25%"],
    ["direct receive", { mode: "p2p", route: "relay", direction: "receive" }, "박준호에게서 암호화해서 받는 중 · 0%"],
    ["failed without a reason", { state: "failed" }, "실패"],
    ["cancelled", { state: "cancelled" }, "취소됨"],
  ])("%s", (_n, over, want) => {
    expect(transferStatus({ ...start.x!, ...over }, "박준호", true)).toBe(want);
  });
});

describe("sending", () => {
  let fake: FakeTransport;
  const target = {
    channelId: "0190a1b2-1000-4000-8000-0000000000c1",
    threadId: null,
    alsoInChannel: false,
    replyTo: null,
  };
  beforeEach(() => {
    fake = installFake();
  });

  it("25 photos go as three messages of 10, 10 and 5, the text only in the first", async () => {
    let n = 0;
    fake
      .on("upload_picked", () => ({ ok: `0190a1b2-4000-4000-8000-${String(++n).padStart(12, "0")}` }))
      .on("api_call", () => ({ ok: null }));
    const done = { uploaded: {}, posted: new Set<string>() };
    await sendPhotos(target, photos(25), "사진입니다", done, { progress: () => {}, stopped: () => false });
    const posts = fake.requests("api_call").map((_, i) => fake.args("api_call", i).body as Record<string, unknown>);
    expect(posts.map((b) => [(b.attachment_ids as string[]).length, b.content])).toEqual([
      [10, "사진입니다"],
      [10, ""],
      [5, ""],
    ]);
    expect(fake.requests("upload_picked")).toHaveLength(25);
    expect(done.posted.size).toBe(25);
  });

  it("after a failure a retry neither uploads nor posts again what already went", async () => {
    let n = 0;
    let posts = 0;
    fake
      .on("upload_picked", () => ({ ok: `0190a1b2-4000-4000-8000-${String(++n).padStart(12, "0")}` }))
      .on("api_call", () => (++posts === 2 ? { err: "서버 오류" } : { ok: null }));
    const done = { uploaded: {}, posted: new Set<string>() };
    const hooks = { progress: () => {}, stopped: () => false };
    await expect(sendPhotos(target, photos(15), "설명", done, hooks)).rejects.toMatchObject({ message: "서버 오류" });
    expect([...done.posted]).toEqual(photos(10).map((f) => f.token));
    await sendPhotos(target, photos(15), "설명", done, hooks);
    expect(fake.requests("upload_picked")).toHaveLength(15);
    const last = fake.args("api_call", 2).body as Record<string, unknown>;
    expect([(last.attachment_ids as string[]).length, last.content]).toEqual([5, ""]);
  });

  it("a photo removed after a partial send shifts no unsent one out of the retry", async () => {
    let n = 0;
    let calls = 0;
    fake
      .on("upload_picked", () => ({ ok: `0190a1b2-4000-4000-8000-${String(++n).padStart(12, "0")}` }))
      .on("api_call", () => (++calls === 2 ? { err: "서버 오류" } : { ok: null }));
    const done = { uploaded: {} as Record<string, string>, posted: new Set<string>() };
    const hooks = { progress: () => {}, stopped: () => false };
    const all = photos(15);
    await expect(sendPhotos(target, all, "설명", done, hooks)).rejects.toMatchObject({ message: "서버 오류" });
    // the user takes out the first photo, which had gone, and sends the rest again
    await sendPhotos(target, all.slice(1), "설명", done, hooks);
    const posts = fake
      .requests("api_call")
      .map((_, i) => fake.args("api_call", i).body as { attachment_ids: string[]; content: string });
    const ok = [posts[0]!, posts[2]!];
    const sent = ok.flatMap((b) => b.attachment_ids);
    // every photo went once, each uploaded once
    expect(fake.requests("upload_picked")).toHaveLength(15);
    expect(new Set(sent)).toEqual(new Set(Object.values(done.uploaded)));
    expect(sent).toHaveLength(15);
    expect(ok.map((b) => b.content)).toEqual(["설명", ""]);
  });

  it("stopping ends the send with its message; 101 photos are refused", async () => {
    fake.on("upload_picked", () => ({ ok: "0190a1b2-4000-4000-8000-000000000001" }));
    const hooks = { progress: () => {}, stopped: () => true };
    await expect(sendPhotos(target, photos(3), "", { uploaded: {}, posted: new Set<string>() }, hooks)).rejects.toThrow(
      "사진 전송이 중지되었습니다.",
    );
    await expect(
      sendPhotos(target, photos(101), "", { uploaded: {}, posted: new Set<string>() }, hooks),
    ).rejects.toThrow("사진은 1~100장까지 선택할 수 있습니다.");
  });

  it("pastes page-held files in 1 MiB chunks in order before sending, and releases them when sending fails", async () => {
    fake
      .on("begin_paste", () => ({ ok: "pasted-1" }))
      .on("append_paste", () => ({ ok: null }))
      .on("send_files", () => ({ err: "실패" }))
      .on("forget_files", () => ({ ok: null }));
    const data = new Uint8Array(2.5 * MB);
    const files = [{ ...file("a.bin", data.length, "application/octet-stream"), source: data }];
    await expect(sendFiles(target, files, "server", "")).rejects.toMatchObject({ message: "실패" });
    const offsets = fake.requests("append_paste").map((r) => ("headers" in r ? r.headers["x-offset"] : null));
    expect(offsets).toEqual(["0", "1048576", "2097152"]);
    expect(fake.args("send_files")).toMatchObject({ tokens: ["pasted-1"], mode: "server" });
    expect(fake.args("forget_files")).toEqual({ tokens: ["pasted-1"] });
  });
});
