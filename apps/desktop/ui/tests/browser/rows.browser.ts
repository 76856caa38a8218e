// What message rows carry besides text: shared-file cards, albums, kept attachments, document
// previews, bot buttons, embeds, polls and read receipts, in the browser against the fake
// native side.
import type { Page } from "@playwright/test";
import { base64, docx, pdf } from "../documents";
import { cases, inChannel, expect, requests, test, type Native } from "./fixtures";

const GEN = "0190a1b2-1000-4000-8000-0000000000c1";
const DM = "0190a1b2-1000-4000-8000-0000000000d1";
const JUNHO = "0190a1b2-0000-4000-8000-000000000002";
const OFFER = cases("p2p_receive", "receive")[0]!.args!.file as Record<string, unknown>;
const base = cases("list_messages", "newest page")[0]!.answer as Record<string, unknown>[];

/** A one-pixel PNG. */
const PIXEL = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

const id = (n: number) => `01973c5e-9${String(n).padStart(3, "0")}-7000-8000-000000000000`;
const fileId = (n: number) => `0190a1b2-4000-4000-8000-${String(n).padStart(12, "0")}`;

/** A message of the fixture's shape: by 박준호 unless `mine`, with the given fields. */
function message(n: number, fields: Record<string, unknown>, mine = false): Record<string, unknown> {
  return { ...base[mine ? 0 : 1], id: id(n), ...fields };
}

const native = (messages: Record<string, unknown>[], extra: Native = {}): Native =>
  inChannel(messages, { defaults: { "opener|open_url": { ok: null } } }, extra);

const row = (page: Page, n: number) => page.locator(`[data-testid="message"][data-message-id="${id(n)}"]`);
const emit = (page: Page, event: string, payload: unknown) =>
  page.evaluate(([e, p]) => ((window as any).__qmDeliver as (e: string, p: unknown) => void)(e, p), [
    event,
    payload,
  ] as const);
const apiCalls = async (page: Page, suffix: string) =>
  (await requests(page, "api_call")).filter((a) => String(a.path).endsWith(suffix));

test("a file offered by someone else is received directly or through the cloud", async ({ open }) => {
  const page = await open(
    native([message(1, { content: "", p2p_files: [OFFER] })], {
      answers: {
        p2p_receive: cases("p2p_receive", "receive"),
        p2p_cloud_receive: cases("p2p_cloud_receive", "cloud"),
      },
    }),
  );
  const card = row(page, 1).getByTestId("shared-file");
  await expect(card).toContainText("설계안.pdf");
  await expect(card).toContainText("P2P");
  await expect(card.getByRole("status")).toHaveText("박준호님에게 직접 받기");
  await card.getByRole("button", { name: "받기", exact: true }).click();
  expect(await requests(page, "p2p_receive")).toEqual([{ ownerId: JUNHO, file: OFFER }]);

  await card.getByRole("button", { name: "클라우드로 받기", exact: true }).click();
  expect(await requests(page, "p2p_cloud_receive")).toEqual([{ ownerId: JUNHO, file: OFFER }]);
  await emit(page, "cloud://event", { kind: "waiting", offer_id: OFFER.offer_id });
  await expect(card.getByRole("status")).toHaveText("박준호님 PC에 클라우드 업로드를 요청하는 중…");
  await expect(card.getByRole("button")).toHaveText(["클라우드로 받기 취소"]);
  await emit(page, "cloud://event", { kind: "uploading", offer_id: OFFER.offer_id, bytes: 100_000, total: 482_113 });
  await expect(card.getByRole("status")).toHaveText("박준호님 PC에서 클라우드에 올리는 중 20%");
  await emit(page, "cloud://event", { kind: "cancelled", offer_id: OFFER.offer_id });
  await expect(card.getByRole("status")).toHaveText("박준호님에게 직접 받기");
});

test("the owner of a shared file sees it wait, then may stop sharing it", async ({ open }) => {
  const page = await open(
    native([message(1, { content: "", p2p_files: [OFFER] }, true)], {
      answers: { p2p_shared: cases("p2p_shared", "shared"), p2p_unshare: [{ answer: null }] },
    }),
  );
  const card = row(page, 1).getByTestId("shared-file");
  // the message is long past, but the wait starts again with the app
  await expect(card.getByRole("status")).toHaveText("상대방 응답 대기 중");
  await expect(card.getByRole("button")).toHaveText(["공유 중지"]);
  await card.getByRole("button", { name: "공유 중지" }).click();
  expect(await requests(page, "p2p_unshare")).toEqual([{ offerId: OFFER.offer_id }]);
});

const photo = (n: number, expires?: string) => ({
  id: fileId(n),
  filename: `사진${n}.jpg`,
  size: 1024,
  content_type: "image/jpeg",
  ...(expires ? { retention: { expires_at: expires, extensions: 0 } } : {}),
});

test("six photos form an album of four with +2, browsed one by one in the preview", async ({ open }) => {
  const page = await open(
    native([message(1, { content: "", attachments: [1, 2, 3, 4, 5, 6].map((n) => photo(n)) })], {
      defaults: {
        preview_document: { bytes: PIXEL },
        download_attachment: { ok: "0190a1b2-6000-4000-8000-000000000001" },
      },
    }),
  );
  const album = row(page, 1).getByTestId("album");
  await expect(album.getByRole("button", { name: /크게 보기$/ })).toHaveCount(4);
  await expect(album.getByRole("button", { name: "사진4.jpg 크게 보기" })).toContainText("+2");
  await expect(album).toContainText("사진 6장 · 6KB");
  await album.getByRole("button", { name: "사진2.jpg 크게 보기" }).click();
  const viewer = page.getByRole("dialog", { name: "사진2.jpg" });
  await expect(viewer.getByText("2 / 6")).toBeVisible();
  await viewer.getByRole("button", { name: "다음 사진" }).click();
  await expect(page.getByRole("dialog", { name: "사진3.jpg" }).getByText("3 / 6")).toBeVisible();
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  await expect(page.getByRole("dialog", { name: "사진1.jpg" })).toBeVisible();
  await expect(page.getByRole("button", { name: "이전 사진" })).toBeDisabled();
  // the grid and the viewer load only through the loader, and only the four photos shown
  const asked = (await requests(page, "preview_document")).map((a) => a.attachmentId);
  expect(new Set(asked)).toEqual(new Set([1, 2, 3, 4].map(fileId)));
  await expect(album.locator("img")).toHaveCount(4);

  await page.keyboard.press("Escape");
  await album.getByRole("button", { name: "전체 다운로드" }).click();
  await expect(album).toContainText("다운로드를 시작했습니다.");
  expect((await requests(page, "download_attachment")).map((a) => (a.attachment as { id: string }).id)).toEqual(
    [1, 2, 3, 4, 5, 6].map(fileId),
  );
});

test("a photo whose bytes fail in the viewer says why and loads on 다시 시도", async ({ open }) => {
  const page = await open(
    native([message(1, { content: "", attachments: [photo(1), photo(2)] })], {
      answers: {
        preview_document: [
          { answerBytes: PIXEL },
          { answerBytes: PIXEL },
          { error: { message: "연결이 끊겼습니다" } },
          { answerBytes: PIXEL },
        ],
      },
    }),
  );
  const album = row(page, 1).getByTestId("album");
  await expect(album.locator("img")).toHaveCount(2);
  await album.getByRole("button", { name: "사진2.jpg 크게 보기" }).click();
  const viewer = page.getByRole("dialog", { name: "사진2.jpg" });
  await expect(viewer.getByRole("alert").locator("p")).toHaveText("미리보기를 열지 못했습니다. 연결이 끊겼습니다");
  await viewer.getByRole("button", { name: "다시 시도" }).click();
  const shown = viewer.getByRole("img", { name: "사진2.jpg" });
  await expect.poll(() => shown.evaluate((i: HTMLImageElement) => i.naturalWidth)).toBe(1);
  expect((await requests(page, "preview_document")).map((a) => a.attachmentId)).toEqual([
    fileId(1),
    fileId(2),
    fileId(2),
    fileId(2),
  ]);
});

test("an expired attachment keeps only its name; a kept one of one's own is extended", async ({ open }) => {
  const doc = (n: number, expires: string, extensions: number) => ({
    id: fileId(n),
    filename: `문서${n}.txt`,
    size: 10,
    content_type: "text/plain",
    retention: { expires_at: expires, extensions },
  });
  const page = await open(
    native(
      [
        message(1, { content: "지난 자료", attachments: [doc(1, "2020-01-01T00:00:00Z", 3)] }),
        message(2, { content: "새 자료", attachments: [doc(2, "2099-01-01T00:00:00Z", 1)] }, true),
      ],
      {
        routes: {
          [`POST /attachments/${fileId(2)}/extend`]: { answer: { expires_at: "2099-01-31T00:00:00Z", extensions: 2 } },
        },
      },
    ),
  );
  await expect(row(page, 1)).toContainText("문서1.txt 보관 기간 만료 · 2020년 1월 1일");
  await expect(row(page, 1).getByRole("button", { name: /미리보기/ })).toHaveCount(0);

  await expect(row(page, 2).getByRole("button", { name: "문서2.txt 미리보기" })).toBeVisible();
  await expect(row(page, 2)).toContainText("만료 · 연장 1/3회");
  await row(page, 2).getByRole("button", { name: "30일 연장" }).click();
  await expect(row(page, 2)).toContainText("2099년 1월 31일");
  await expect(row(page, 2)).toContainText("만료 · 연장 2/3회");
  expect(await apiCalls(page, "/extend")).toEqual([
    { method: "POST", path: `/attachments/${fileId(2)}/extend`, query: null, body: { extensions: 1 } },
  ]);
});

test("message buttons open web addresses through the opener and ask before reporting a press", async ({ open }) => {
  const buttons = [
    { label: "문서 열기", url: "https://example.com/doc", action_id: null },
    { label: "스크립트", url: "javascript:alert(1)", action_id: null },
    { label: "승인", action_id: "approve", confirm: "정말 승인할까요?" },
  ];
  const answer = message(9, { content: "승인했습니다", author: { ...(base[1]!.author as object), name: "봇" } });
  const page = await open(
    native([message(1, { content: "결재 요청", buttons })], {
      routes: { "POST /interactions": { answer, delayMs: 300 } },
    }),
  );
  await row(page, 1).getByRole("button", { name: "문서 열기" }).click();
  await row(page, 1).getByRole("button", { name: "스크립트" }).click();
  await row(page, 1).getByRole("button", { name: "승인" }).click();
  const ask = page.getByRole("dialog", { name: "승인" });
  await expect(ask).toContainText("정말 승인할까요?");
  await ask.getByRole("button", { name: "확인" }).click();
  await expect(row(page, 1).getByRole("button", { name: "처리 중…" })).toBeVisible();
  await expect(row(page, 1).getByRole("button", { name: "문서 열기" })).toBeDisabled();
  await expect(row(page, 9)).toContainText("승인했습니다");
  expect(await requests(page, "opener|open_url")).toEqual([{ url: "https://example.com/doc" }]);
  expect(await apiCalls(page, "/interactions")).toEqual([
    { method: "POST", path: "/interactions", query: null, body: { message_id: id(1), action_id: "approve" } },
  ]);
});

/** A poll as the native side writes it, open, anonymous and single-choice unless told otherwise. */
const pollTool = (over: Record<string, unknown>) => ({
  kind: "poll",
  title: "회식 날짜",
  options: ["월요일", "화요일"],
  multiple: false,
  anonymous: true,
  deadline: null,
  closed: false,
  participants: 0,
  counts: [0, 0],
  version: 1,
  ...over,
});

test("a poll shows its bars and takes a vote", async ({ open }) => {
  const poll = pollTool({ participants: 2, counts: [1, 1] });
  const pollPath = `/channels/${GEN}/messages/${id(1)}/poll`;
  const page = await open(
    native([message(1, { content: "", chat_tool: poll })], {
      routes: {
        [`GET ${pollPath}`]: { answer: { poll, my_choices: [] } },
        [`PUT ${pollPath}`]: {
          answer: { poll: { ...poll, participants: 3, counts: [1, 2], version: 2 }, my_choices: [1] },
        },
      },
    }),
  );
  const card = row(page, 1).getByTestId("poll");
  await expect(card).toContainText("진행 중 · 익명 · 단일 선택 · 2명 참여");
  await expect(card).toContainText("1표 · 50%");
  await card.getByRole("button", { name: "투표하기 · 결과 보기" }).click();
  const ballot = page.getByRole("dialog", { name: "회식 날짜" });
  await ballot.getByRole("radio", { name: /화요일/ }).check();
  await ballot.getByRole("button", { name: "투표하기" }).click();
  await expect(ballot.getByRole("button", { name: "투표 변경" })).toBeVisible();
  await expect(card).toContainText("3명 참여");
  await expect(card).toContainText("2표 · 67%");
  expect((await apiCalls(page, "/poll")).map((a) => [a.method, a.body])).toEqual([
    ["GET", null],
    ["PUT", { choices: [1] }],
  ]);
});

test("in a direct message one's own messages read as read up to the other's receipt", async ({ open }) => {
  const dm = [
    message(1, { channel_id: DM, content: "첫 글" }, true),
    message(2, { channel_id: DM, content: "둘째 글" }, true),
  ];
  const page = await open(
    native([], {
      answers: { list_messages: [{ answer: [] }, { answer: dm }] },
    }),
  );
  await page.locator(`[data-testid="sidebar-item"][data-channel-id="${DM}"]`).click();
  await expect(row(page, 2)).toContainText("전송 완료");
  await emit(page, "gateway://event", { t: "dm_receipt", d: { channel_id: DM, message_id: id(2) } });
  await expect(row(page, 1)).toContainText("읽음");
  await expect(row(page, 2)).toContainText("읽음");
});

test("a poll whose deadline passes while shown turns closed without a reload", async ({ open }) => {
  const deadline = new Date(Date.now() + 30_000).toISOString();
  const poll = pollTool({ title: "점심 메뉴", multiple: true, anonymous: false, deadline });
  const page = await open(native([message(1, { content: "", chat_tool: poll })]), true);
  const card = row(page, 1).getByTestId("poll");
  await expect(card).toContainText("진행 중 · 공개 · 복수 선택 · 0명 참여");
  await expect(card.getByRole("button", { name: "투표하기 · 결과 보기" })).toBeVisible();
  await page.clock.runFor(31_000);
  await expect(card).toContainText("마감 · 공개 · 복수 선택 · 0명 참여");
  await expect(card.getByRole("button", { name: "결과 보기" })).toBeVisible();
});

const LADDER_AT = `/channels/${GEN}/messages/${id(1)}/ladder`;

/**
 * A channel whose message carries a ladder of 민지 and 준호 with the server's result (slot,
 * prize) for each; the page clock is paused once the card shows.
 */
async function openLadder(
  open: (n: Native, clock: boolean) => Promise<Page>,
  title: string,
  rows: number[][],
  results: [number, string][],
): Promise<Page> {
  const ladder = { kind: "ladder", title, players: ["민지", "준호"], rows };
  const routes = Object.fromEntries(
    results.map(([slot, prize], i) => [`GET ${LADDER_AT}/${String(i)}`, { answer: { slot, prize } }]),
  );
  const page = await open(native([message(1, { content: "", chat_tool: ladder })], { routes }), true);
  await expect(row(page, 1).getByTestId("ladder")).toContainText("민지 · 준호");
  await page.clock.pauseAt(Date.now() + 1000);
  return page;
}

test("a ladder walks a player down, shows the result, and refuses one that lands elsewhere", async ({ open }) => {
  const page = await openLadder(
    open,
    "커피 내기",
    [[0]],
    [
      [1, "커피 사기"],
      [1, "통과"],
    ],
  );
  const card = row(page, 1).getByTestId("ladder");
  await expect(card).toContainText("사다리타기 · 2명");
  await card.getByRole("button", { name: "사다리 타기" }).click();
  const game = page.getByRole("dialog", { name: "커피 내기" });
  const status = game.getByRole("status");
  await expect(status).toHaveText("결과는 도착하면 공개됩니다.");
  await game.getByRole("button", { name: "민지" }).click();
  await expect(status).toHaveText("민지님이 내려가는 중…");
  // one crossing: 260 + 1450 + 240 + 1000 ms, the last 780 of them in suspense
  await page.clock.runFor(2200);
  await expect(status).toHaveText("민지님의 결과는…?");
  await page.clock.runFor(800);
  await expect(status).toHaveText("민지 → 커피 사기");
  await expect(game.getByText("1 / 2")).toBeVisible();
  await page.clock.runFor(1100);
  await game.getByRole("button", { name: "남은 사람 이어서 타기" }).click();
  await expect(status).toHaveText("준호님이 내려가는 중…");
  await page.clock.runFor(3100);
  await expect(game.getByRole("alert")).toHaveText("사다리를 다시 열어 주세요.");
  expect((await apiCalls(page, "")).filter((a) => String(a.path).startsWith(LADDER_AT)).map((a) => a.path)).toEqual([
    `${LADDER_AT}/0`,
    `${LADDER_AT}/1`,
  ]);
});

/** Where a player's walker is on the board, in pixels; null while it is not drawn. */
const walkerAt = (page: Page, player: number) =>
  page.evaluate((p) => {
    const dot = document.querySelector(`.vq-ladder-board g[data-player="${p}"] circle`);
    return dot ? [Number(dot.getAttribute("cx")), Number(dot.getAttribute("cy"))] : null;
  }, player);

test("the walker moves down the board as it walks, and with reduced motion its line shows at once", async ({
  open,
}) => {
  const page = await openLadder(
    open,
    "커피 내기",
    [[0]],
    [
      [1, "커피 사기"],
      [0, "통과"],
    ],
  );
  await row(page, 1).getByTestId("ladder").getByRole("button", { name: "사다리 타기" }).click();
  const game = page.getByRole("dialog", { name: "커피 내기" });
  await game.getByRole("button", { name: "민지" }).click();
  // two lanes of 150 px, one rung 22 px down: 민지 starts at x 75 and ends at x 225, 44 px down
  await page.clock.runFor(100);
  expect(await walkerAt(page, 0)).toEqual([75, 0]);
  await page.clock.runFor(900);
  const [x, y] = (await walkerAt(page, 0))!;
  expect(x).toBe(75);
  expect(y).toBeGreaterThan(0);
  expect(y).toBeLessThan(22);
  await page.clock.runFor(2000);
  await expect(game.getByRole("status")).toHaveText("민지 → 커피 사기");
  expect(await walkerAt(page, 0)).toEqual([225, 44]);

  await page.emulateMedia({ reducedMotion: "reduce" });
  await page.clock.runFor(1100);
  await game.getByRole("button", { name: "남은 사람 이어서 타기" }).click();
  await page.clock.runFor(50);
  expect(await walkerAt(page, 1)).toEqual([75, 44]);
  await expect(game.getByRole("status")).toHaveText("준호님이 내려가는 중…");
  await page.clock.runFor(1500);
  await expect(game.getByRole("status")).toHaveText("준호 → 통과");
});

test("the receipts dialog of a channel message groups who read it and reads again every 5 seconds", async ({
  open,
}) => {
  const receipts = `/channels/${GEN}/messages/${id(1)}/receipts`;
  const page = await open(
    native([message(1, { content: "공지 확인 부탁드립니다" }, true)], {
      routes: {
        [`GET ${receipts}`]: [
          { answer: [{ user_id: JUNHO, read: false }] },
          { answer: { receipts: [{ user_id: JUNHO, read: true }] } },
        ],
      },
    }),
    true,
  );
  await row(page, 1).getByRole("button", { name: "읽음 확인" }).click();
  const dialog = page.getByRole("dialog", { name: "읽음 확인" });
  const unread = dialog.getByRole("region", { name: "안 읽음" });
  const read = dialog.getByRole("region", { name: "읽음", exact: true });
  await expect(unread).toContainText("박준호");
  await expect(unread).toContainText("1명");
  await expect(read).toContainText("아직 읽은 사람이 없습니다.");
  await page.clock.runFor(5100);
  await expect(read).toContainText("박준호");
  await expect(unread).toContainText("모두 읽었습니다.");
  await dialog.getByRole("searchbox").fill("없는사람");
  await expect(read).toContainText("0 / 1명");
  await expect(read).toContainText("검색 결과가 없습니다.");
});

test("a message translated from its menu keeps the translation under it until hidden", async ({ open }) => {
  const page = await open(
    native([message(1, { content: "내일 회의는 10시입니다" })], {
      routes: {
        "GET /ai/status": cases("api_call", "assistant status")[0]!,
        "POST /ai/translate": [
          { answer: { text: "The meeting is at 10 tomorrow." }, delayMs: 200 },
          { answer: { text: "会議は明日10時です。" } },
        ],
      },
    }),
  );
  await row(page, 1).getByText("내일 회의는 10시입니다").click({ button: "right" });
  await page.getByRole("menu").getByRole("menuitem", { name: "다른 언어로 번역" }).click();
  const shown = row(page, 1).getByTestId("translation");
  await expect(shown).toContainText("번역 중…");
  await expect(shown).toContainText("English");
  await expect(shown).toContainText("The meeting is at 10 tomorrow.");
  await shown.getByRole("combobox", { name: "번역 언어" }).selectOption("ja");
  await expect(shown).toContainText("会議は明日10時です。");
  await shown.getByRole("button", { name: "번역 숨기기" }).click();
  await expect(shown).toHaveCount(0);
  expect((await apiCalls(page, "/ai/translate")).map((a) => a.body)).toEqual([
    { message_id: id(1), target: "en" },
    { message_id: id(1), target: "ja" },
  ]);
});

test("the owner's card reads the shared set again for an offer it lacks, and restarts a stopped share", async ({
  open,
}) => {
  const restart = cases("p2p_restart", "renewed")[0]!;
  const target = restart.args!.target as { message_id: string; file: Record<string, unknown> };
  const other = { ...OFFER, offer_id: "0190a1b2-5000-4000-8000-000000000009", filename: "새 자료.zip" };
  const page = await open(
    native(
      [
        { ...base[0], id: target.message_id, content: "", p2p_files: [target.file] },
        message(1, { content: "", p2p_files: [other] }, true),
      ],
      {
        answers: {
          p2p_shared: [{ answer: [] }, { answer: [other.offer_id] }, { answer: [other.offer_id] }],
          p2p_restart: [restart],
        },
      },
    ),
  );
  const stopped = page.locator(`[data-offer-id="${String(OFFER.offer_id)}"]`);
  const fresh = page.locator(`[data-offer-id="${other.offer_id}"]`);
  await expect(fresh.getByRole("status")).toHaveText("상대방 응답 대기 중");
  await expect(stopped.getByRole("status")).toHaveText("공유가 중지된 파일입니다");
  await stopped.getByRole("button", { name: "공유 재시작" }).click();
  await expect(page.getByText("공유를 다시 시작했습니다.")).toBeVisible();
  expect(await requests(page, "p2p_restart")).toEqual([restart.args]);
  // the first read, one more for each card's missing offer, and one after the restart
  expect(await requests(page, "p2p_shared")).toHaveLength(4);
});

test("the author closes a poll after confirming, and the card reads it closed", async ({ open }) => {
  const poll = pollTool({ participants: 1, counts: [1, 0] });
  const pollPath = `/channels/${GEN}/messages/${id(1)}/poll`;
  const page = await open(
    native([message(1, { content: "", chat_tool: poll }, true)], {
      routes: {
        [`GET ${pollPath}`]: [
          { answer: { poll, my_choices: [0] } },
          { answer: { poll: { ...poll, closed: true, version: 2 }, my_choices: [0] } },
        ],
        [`POST ${pollPath}/close`]: { answer: null },
      },
    }),
  );
  const card = row(page, 1).getByTestId("poll");
  await card.getByRole("button", { name: "투표하기 · 결과 보기" }).click();
  const ballot = page.getByRole("dialog", { name: "회식 날짜" });
  await expect(ballot.getByRole("button", { name: "투표 변경" })).toBeVisible();
  await ballot.getByRole("button", { name: "투표 마감" }).click();
  await expect(ballot).toContainText("마감 후에는 투표를 변경할 수 없습니다.");
  await ballot.getByRole("button", { name: "마감 확정" }).click();
  await expect(card).toContainText("마감 · 익명 · 단일 선택 · 1명 참여");
  await expect(ballot.getByRole("button", { name: "투표 변경" })).toHaveCount(0);
  await expect(ballot.getByRole("radio", { name: /월요일/ })).toBeDisabled();
  expect((await apiCalls(page, "/poll/close")).map((a) => a.method)).toEqual(["POST"]);
});

/** An uncompressed 24-bit BMP of the given size, as Base64: large enough to need a thumbnail. */
function bmp(width: number, height: number): string {
  const row = Math.ceil((width * 3) / 4) * 4;
  const buf = Buffer.alloc(54 + row * height, 0x80);
  buf.write("BM", 0);
  buf.writeUInt32LE(buf.length, 2);
  buf.writeUInt32LE(54, 10);
  buf.writeUInt32LE(40, 14);
  buf.writeInt32LE(width, 18);
  buf.writeInt32LE(height, 22);
  buf.writeUInt16LE(1, 26);
  buf.writeUInt16LE(24, 28);
  buf.writeUInt32LE(0, 30);
  buf.writeUInt32LE(row * height, 34);
  return buf.toString("base64");
}

test("a large album photo gets a 480 px thumbnail while the viewer shows it whole", async ({ open }) => {
  const big = (n: number) => ({ ...photo(n), filename: `큰사진${n}.bmp`, content_type: "image/bmp", size: 720_054 });
  const page = await open(
    native([message(1, { content: "", attachments: [big(1), big(2)] })], {
      defaults: { preview_document: { bytes: bmp(600, 400) } },
    }),
  );
  const thumbs = row(page, 1).getByTestId("album").locator("img");
  await expect(thumbs).toHaveCount(2);
  await expect
    .poll(() => thumbs.first().evaluate((i: HTMLImageElement) => [i.naturalWidth, i.naturalHeight]))
    .toEqual([480, 320]);
  await row(page, 1).getByRole("button", { name: "큰사진1.bmp 크게 보기" }).click();
  const full = page.getByRole("dialog", { name: "큰사진1.bmp" }).getByRole("img", { name: "큰사진1.bmp" });
  await expect.poll(() => full.evaluate((i: HTMLImageElement) => i.naturalWidth)).toBe(600);
});

test("the ladder's button walks every player in turn, 1,050 ms apart, and can start over", async ({ open }) => {
  const page = await openLadder(
    open,
    "",
    [[0], [0]],
    [
      [0, "통과"],
      [1, "커피 사기"],
    ],
  );
  await row(page, 1).getByRole("button", { name: "사다리 타기" }).click();
  const game = page.getByRole("dialog", { name: "사다리타기" });
  const status = game.getByRole("status");
  await game.getByRole("button", { name: "한 명씩 모두 타기" }).click();
  await expect(game.getByRole("button", { name: "이번 차례까지만 보기" })).toBeVisible();
  // two crossings: 260 + 1450 + 480 + 1000 ms, then the result's answer
  await page.clock.runFor(3200);
  await expect(status).toHaveText("민지 → 통과");
  await page.clock.runFor(1000);
  await expect(status).toHaveText("민지 → 통과");
  await page.clock.runFor(100);
  await expect(status).toHaveText("준호님이 내려가는 중…");
  await page.clock.runFor(3250 + 1100);
  await expect(status).toHaveText("준호 → 커피 사기");
  await expect(game.getByRole("listitem")).toHaveText(["민지 → 통과", "준호 → 커피 사기"]);
  await game.getByRole("button", { name: "처음부터 다시 보기" }).click();
  await expect(status).toHaveText("민지님이 내려가는 중…");
  await expect(game.getByText("0 / 2")).toBeVisible();
});

const file = (n: number, filename: string, content_type: string, extra: Record<string, unknown> = {}) => ({
  id: fileId(n),
  filename,
  size: 2048,
  content_type,
  ...extra,
});

test("a chat PDF opens page by page and a Word file in the document frame, both through the attachment's loader", async ({
  open,
}) => {
  const onePage = await pdf([[0, 1, 0]]);
  const page = await open(
    native(
      [
        message(101, {
          content: "자료입니다",
          attachments: [
            file(101, "분기 보고서.pdf", "application/pdf"),
            file(102, "회의록.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
            file(103, "묶음.zip", "application/zip"),
          ],
        }),
      ],
      {
        answers: {
          preview_document: [
            { answerBytes: base64(onePage) },
            { answerBytes: base64(docx("회의 결정 사항", "참고", "https://example.invalid/")) },
          ],
        },
      },
    ),
  );
  const r = row(page, 101);
  await expect(r.getByRole("button", { name: "묶음.zip 미리보기" })).toHaveCount(0);
  await expect(r.getByText("묶음.zip")).toBeVisible();

  await r.getByRole("button", { name: "분기 보고서.pdf 미리보기" }).click();
  const pdfDialog = page.getByRole("dialog", { name: "분기 보고서.pdf" });
  await expect(pdfDialog.getByText("1 / 1")).toBeVisible();
  await expect(pdfDialog.getByRole("img", { name: "1페이지" })).toBeVisible();
  await expect(pdfDialog.getByText("페이지를 불러오는 중…")).toHaveCount(0);
  await page.keyboard.press("Escape");
  await expect(pdfDialog).toHaveCount(0);

  await r.getByRole("button", { name: "회의록.docx 미리보기" }).click();
  const wordDialog = page.getByRole("dialog", { name: "회의록.docx" });
  const frame = wordDialog.locator('iframe[title="문서 미리보기"]');
  await expect(frame).toHaveAttribute("sandbox", "allow-same-origin");
  await expect
    .poll(() =>
      frame.evaluate((f: HTMLIFrameElement) => f.contentDocument?.querySelector("main")?.shadowRoot?.textContent ?? ""),
    )
    .toContain("회의 결정 사항");
  await wordDialog.getByRole("button", { name: "닫기" }).click();
  await expect(wordDialog).toHaveCount(0);

  expect(await requests(page, "preview_document")).toEqual([
    { attachmentId: fileId(101), library: false, noticeId: null },
    { attachmentId: fileId(102), library: false, noticeId: null },
  ]);
});

test("while the assistant is on, a readable attachment asks it and @ai is offered in the composer", async ({
  open,
}) => {
  const page = await open(
    native(
      [
        message(101, {
          content: "",
          attachments: [file(101, "계약서.pdf", "application/pdf"), file(102, "설치.exe", "application/octet-stream")],
        }),
      ],
      { routes: { "GET /ai/status": cases("api_call", "assistant status")[0]! } },
    ),
  );
  const r = row(page, 101);
  const ask = r.getByRole("button", { name: "AI에게 질문" });
  await expect(ask).toHaveCount(1);
  await expect(ask).toHaveAttribute("title", "계약서.pdf에 대해 AI에게 질문");
  await ask.click();
  await expect(page.getByRole("dialog", { name: "AI에게 질문" })).toContainText("계약서.pdf");
  await page.keyboard.press("Escape");

  const box = page.getByRole("textbox", { name: "#일반에 메시지 보내기" });
  await box.fill("@a");
  const list = page.getByRole("listbox", { name: "멘션" });
  await expect(list.getByRole("option", { name: /@ai/ })).toContainText(
    "AI 비서에게 묻기 — 이 대화방을 읽고 주제로 답합니다 (모두가 봄)",
  );
});

test("embeds show their card with a link through the opener and a web image, and a meeting-notes embed its card", async ({
  open,
  page: tab,
}) => {
  // the web images are answered from the first drawing of the list on
  const loaded: string[] = [];
  await tab.route("http://127.0.0.1:9/**", (r) => {
    loaded.push(new URL(r.request().url()).pathname);
    return r.request().url().endsWith("/42.png")
      ? r.fulfill({ contentType: "image/png", body: Buffer.from(PIXEL, "base64") })
      : r.fulfill({ contentType: "image/png", body: "no picture" });
  });
  const page = await open(
    native([
      message(101, {
        content: "빌드 결과",
        embeds: [
          {
            author_name: "배포 봇",
            title: "배포 #42 성공",
            url: "https://ci.example.invalid/42",
            description: "**스테이징**에 올라갔습니다 <b>굵게</b>",
            fields: [
              { name: "브랜치", value: "main", inline: true },
              { name: "소요", value: 93 },
            ],
            footer: "CI",
            image_url: "http://127.0.0.1:9/ci/42.png",
          },
          { title: "스크립트 링크", url: "javascript:alert(1)", image_url: "javascript:alert(2)" },
          { url: "qm-voice-note:0190a1b2-7000-4000-8000-000000000001" },
          { title: "없는 그림", image_url: "http://127.0.0.1:9/ci/gone.png" },
          // an image from a page-relative address or another scheme is not drawn
          { title: "상대 주소", image_url: "/ci/42.png" },
          { title: "데이터 주소", image_url: `data:image/png;base64,${PIXEL}` },
        ],
      }),
    ]),
  );
  const r = row(page, 101);
  const cards = r.getByTestId("embed");
  await expect(cards).toHaveCount(5);
  const image = cards.first().getByRole("img", { name: "배포 #42 성공" });
  await expect.poll(() => image.evaluate((i: HTMLImageElement) => i.naturalWidth)).toBe(1);
  // the card whose image fails keeps its text and drops the image; the others never had one
  await expect(cards.nth(2)).toHaveText("없는 그림");
  await expect.poll(() => loaded.sort()).toEqual(["/ci/42.png", "/ci/gone.png"]);
  await expect(r.locator("img")).toHaveCount(1);
  const first = cards.first();
  await expect(first).toContainText("배포 봇");
  await expect(first.locator("strong")).toHaveText("스테이징");
  // the server's HTML is text, never markup
  await expect(first).toContainText("<b>굵게</b>");
  await expect(first.locator("dt")).toHaveText(["브랜치", "소요"]);
  await expect(first.locator("dd")).toHaveText(["main", "93"]);
  await expect(first).toContainText("CI");
  await first.getByRole("link", { name: "배포 #42 성공" }).click();
  expect(await requests(page, "opener|open_url")).toEqual([{ url: "https://ci.example.invalid/42" }]);
  // an address that may not open leaves the title as text
  await expect(cards.nth(1).getByRole("link")).toHaveCount(0);
  await expect(cards.nth(1)).toHaveText("스크립트 링크");

  const note = r.getByTestId("voice-note-card");
  await expect(note).toHaveAttribute("data-note-id", "0190a1b2-7000-4000-8000-000000000001");
  await expect(note.getByRole("button", { name: "회의록 전체 보기" })).toBeVisible();
});

test("an album photo of one's own shows its keeping time in the viewer and is extended there", async ({ open }) => {
  const kept = (n: number) =>
    file(n, `사진${n - 100}.jpg`, "image/jpeg", { retention: { expires_at: "2099-01-01T00:00:00Z", extensions: 0 } });
  const page = await open(
    native([message(101, { content: "", attachments: [kept(101), kept(102)] }, true)], {
      defaults: { preview_document: { bytes: PIXEL } },
      routes: {
        [`POST /attachments/${fileId(102)}/extend`]: { answer: { expires_at: "2099-01-31T00:00:00Z", extensions: 1 } },
      },
    }),
  );
  await row(page, 101).getByRole("button", { name: "사진2.jpg 크게 보기" }).click();
  const viewer = page.getByRole("dialog", { name: "사진2.jpg" });
  await expect(viewer).toContainText("만료 · 연장 0/3회");
  await viewer.getByRole("button", { name: "30일 연장" }).click();
  await expect(viewer).toContainText("2099년 1월 31일");
  await expect(viewer).toContainText("만료 · 연장 1/3회");
  // the album keeps the longer time when the photo is shown again
  await viewer.getByRole("button", { name: "이전 사진" }).click();
  await page.getByRole("dialog", { name: "사진1.jpg" }).getByRole("button", { name: "다음 사진" }).click();
  await expect(page.getByRole("dialog", { name: "사진2.jpg" })).toContainText("만료 · 연장 1/3회");
  expect((await apiCalls(page, "/extend")).map((a) => [a.path, a.body])).toEqual([
    [`/attachments/${fileId(102)}/extend`, { extensions: 0 }],
  ]);
});

test("a forward dialog left open stops offering the files once one of them expires", async ({ open }) => {
  const expires = new Date(Date.now() + 20_000).toISOString();
  const page = await open(
    native([
      message(102, {
        content: "계약 초안",
        attachments: [file(104, "초안.pdf", "application/pdf", { retention: { expires_at: expires, extensions: 0 } })],
      }),
    ]),
    true,
  );
  await row(page, 102).getByText("계약 초안").click({ button: "right" });
  await page.getByRole("menu").getByRole("menuitem", { name: "메시지 전달" }).click();
  const dialog = page.getByRole("dialog", { name: "메시지 전달" });
  await expect(dialog.getByRole("checkbox", { name: "첨부파일 1개 포함" })).toBeChecked();
  await expect(dialog).toContainText("초안.pdf");
  await page.clock.runFor(21_000);
  await expect(dialog).toContainText("만료된 첨부가 있어 파일은 전달할 수 없습니다.");
  await expect(dialog.getByRole("checkbox", { name: "첨부파일 1개 포함" })).toHaveCount(0);
  await expect(dialog).not.toContainText("초안.pdf");
});

test("the file question over an album photo takes Escape and the arrow keys from the viewer", async ({ open }) => {
  const page = await open(
    native([message(103, { content: "", attachments: [photo(105), photo(106)] })], {
      defaults: { preview_document: { bytes: PIXEL } },
      routes: { "GET /ai/status": cases("api_call", "assistant status")[0]! },
    }),
  );
  await row(page, 103).getByRole("button", { name: "사진105.jpg 크게 보기" }).click();
  const viewer = page.getByRole("dialog", { name: "사진105.jpg" });
  await viewer.getByRole("button", { name: "AI에게 질문" }).click();
  const ask = page.getByRole("dialog", { name: "AI에게 질문" });
  await expect(ask).toContainText("이미지 설명");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("Escape");
  await expect(ask).toHaveCount(0);
  await expect(viewer.getByText("1 / 2")).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(viewer).toHaveCount(0);
});

test("a row tells a webhook, an app and the assistant from a person, and a forward names whose message it carries", async ({
  open,
}) => {
  const at = (min: number) => `2026-06-02T0${Math.floor(min / 60)}:${String(min % 60).padStart(2, "0")}:00Z`;
  const page = await open(
    native([
      message(1, {
        created_at: at(10),
        author: { user_id: null, webhook_id: fileId(9), name: "배포 알림", is_bot: true },
        content: "배포가 끝났습니다",
      }),
      message(2, {
        created_at: at(30),
        author: { user_id: fileId(8), webhook_id: null, name: "회의 도우미", is_bot: true },
        content: "회의가 곧 시작됩니다",
      }),
      message(3, {
        created_at: at(50),
        author: { user_id: null, webhook_id: null, name: "AI 비서", is_bot: false },
        content: "요약입니다",
      }),
      message(4, {
        created_at: at(70),
        content: "전달합니다",
        forwarded_from: { author_name: "김민지", created_at: "2026-05-30T01:00:00Z" },
      }),
    ]),
  );
  const tags = (n: number) => row(page, n).locator("header .vq-tag");
  await expect(tags(1)).toHaveText(["웹훅"]);
  await expect(tags(2)).toHaveText(["앱"]);
  await expect(tags(3)).toHaveText(["AI"]);
  await expect(tags(4)).toHaveCount(0);
  await expect(row(page, 4).getByTestId("forward-origin")).toContainText("김민지님의 메시지 전달");
  await expect(row(page, 4).getByTestId("forward-origin").locator("time")).toHaveAttribute(
    "datetime",
    "2026-05-30T01:00:00Z",
  );
});
