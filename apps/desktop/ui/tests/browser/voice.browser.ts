// Voice rooms and calls in the browser. In-room behaviour runs against a media room that the
// test puts in the page's seam before it loads; the real adapter runs against a loopback
// endpoint that refuses the signalling, and against the library's simulated participants.
import crypto from "node:crypto";
import http from "node:http";
import type { AddressInfo } from "node:net";
import type { Page } from "@playwright/test";
import { answeredAs, cases, event, expect, requests, test, type Native } from "./fixtures";
import {
  CALL,
  DM,
  FAKE_MEDIA,
  GRANT,
  JUNHO,
  ME,
  REQ,
  VOICE,
  VOICE2,
  apiCalls,
  deliver,
  dragOnto,
  enterRoom,
  entry,
  fakeMediaRoom,
  joinVoice,
  native,
  readyWith,
  room,
  roomLog,
} from "./voice-room";

test.use(FAKE_MEDIA);

test("a voice channel is joined with the token, muted, refused, highlighted, reconnected and left", async ({
  open,
  page,
}) => {
  await enterRoom(page, open);
  expect(await requests(page, "voice_join")).toEqual([{ channelId: VOICE }]);
  expect(await roomLog(page)).toEqual([`connect ${GRANT.url} ${GRANT.token}`, "mic true"]);

  const roomView = page.locator(".qv-room");
  const mic = roomView.getByRole("button", { name: "마이크", exact: true });
  await expect(mic).toHaveAttribute("aria-pressed", "true");
  await mic.click();
  await expect(mic).toHaveAttribute("aria-pressed", "false");
  // blocked by a moderator: turning it on is refused with the block text
  await deliver(page, { t: "channel_moderation", d: { channel_id: VOICE, blocks: [{ user_id: ME, mic: true }] } });
  await mic.click();
  await expect(page.getByRole("status").filter({ hasText: "관리자가 마이크를 껐습니다" })).toBeVisible();
  await deliver(page, { t: "channel_moderation", d: { channel_id: VOICE, blocks: [] } });
  await room(page, "emit", { kind: "peers" });
  await room(page, "setPeers", []);
  await page.evaluate(() => ((window as any).__roomCtl.publishMic = false));
  await mic.click();
  await expect(page.getByRole("status").filter({ hasText: "마이크 켜기 승인이 필요합니다." })).toBeVisible();
  expect((await roomLog(page)).filter((l) => l.startsWith("mic"))).toEqual(["mic true", "mic false"]);

  await room(page, "setPeers", [JUNHO]);
  await room(page, "emit", { kind: "speaking", identities: [JUNHO] });
  const junho = page.locator(`[data-testid="voice-participant"][data-user-id="${JUNHO}"]`);
  await expect(junho).toHaveAttribute("data-speaking", "true");
  await expect(page.locator(`[data-testid="voice-tile"][data-user-id="${JUNHO}"]`)).toHaveAttribute(
    "data-speaking",
    "true",
  );
  await room(page, "emit", { kind: "speaking", identities: [] });
  await expect(junho).not.toHaveAttribute("data-speaking", "true");

  const bar = page.getByTestId("voice-bar");
  await expect(bar).toContainText("음성 연결됨");
  // the bar's icons are named and titled by the words the room view shows on its buttons
  for (const words of ["헤드셋 끄기 (모든 소리 끄기)", "카메라", "음성 · 영상 설정", "나가기"]) {
    const control = bar.getByRole("button", { name: words, exact: true });
    await expect(control).toHaveAttribute("title", words);
    await expect(control).not.toHaveText(words);
  }
  // the state is a live line while the room is connected, and not while it reconnects
  const state = bar.locator(".qv-state");
  await expect(state).toHaveAttribute("data-live", "true");
  await room(page, "emit", { kind: "reconnecting" });
  await expect(bar).toContainText("연결 중…");
  await expect(state).toHaveAttribute("data-live", "false");
  await room(page, "emit", { kind: "reconnected" });
  await expect(bar).toContainText("음성 연결됨");
  await expect(state).toHaveAttribute("data-live", "true");

  await roomView.getByRole("button", { name: "나가기" }).click();
  await expect(page.getByRole("button", { name: "참여하기" })).toBeVisible();
  await expect(bar).toHaveCount(0);
  expect((await roomLog(page)).at(-1)).toBe("leave");
});

test("removal by the server and a move by a moderator", async ({ open, page }) => {
  await enterRoom(page, open);
  await room(page, "emit", { kind: "removed" });
  await expect(page.getByText("관리자가 음성 채널에서 나를 내보냈습니다.")).toBeVisible();
  await expect(page.getByRole("button", { name: "참여하기" })).toBeVisible();

  await page.getByRole("button", { name: "참여하기" }).click();
  await expect(page.locator(".qv-room")).toBeVisible();
  // a move for a channel the user is not in changes nothing
  await deliver(page, { t: "voice_move", d: { from_channel_id: VOICE2, channel_id: VOICE, moved_by: JUNHO } });
  await deliver(page, event("voice_move"));
  await expect(page.getByText("박준호님이 나를 '작은 회의실' 채널로 옮겼습니다")).toBeVisible();
  await expect(page.locator(".qv-room h2")).toHaveText("작은 회의실");
  expect((await requests(page, "voice_join")).map((a) => a.channelId)).toEqual([VOICE, VOICE, VOICE2]);
});

test("media settings land in storage and switch the live room's device; volumes are per person", async ({
  open,
  page,
}) => {
  await enterRoom(page, open);
  await room(page, "setPeers", [JUNHO]);

  await page.getByTestId("user-panel").click();
  await page.getByRole("menuitem", { name: "음성 · 영상 설정…" }).click();
  const dialog = page.getByRole("dialog", { name: "음성 · 영상 설정" });
  const mic = dialog.getByRole("combobox", { name: "마이크" });
  await expect(mic.locator("option")).not.toHaveCount(1);
  await expect(dialog.getByRole("combobox", { name: "카메라" })).toBeVisible();
  const chosen = (await mic.locator("option").nth(1).getAttribute("value")) ?? "";
  await mic.selectOption(chosen);
  await dialog.getByLabel("잡음 제거").uncheck();
  const prefs = await page.evaluate(() => JSON.parse(localStorage.getItem("qm.media.prefs")!));
  expect(prefs).toMatchObject({
    audioinput: chosen,
    noiseSuppression: false,
    echoCancellation: true,
    muteLargeRooms: true,
  });
  expect(await roomLog(page)).toContain(`device audioinput ${chosen}`);
  await dialog.getByRole("button", { name: "완료" }).click();
  await expect(dialog).toHaveCount(0);

  await page.locator(`[data-testid="voice-participant"][data-user-id="${JUNHO}"]`).click();
  const menu = page.getByRole("dialog", { name: "박준호" });
  const volume = menu.getByRole("slider", { name: "사용자 볼륨" });
  await volume.fill("150");
  await expect(menu).toContainText("150%");
  const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem("qm.voice.peers") ?? "null"));
  expect(await stored()).toEqual({ [JUNHO]: { volume: 1.5, muted: false } });
  expect(await roomLog(page)).toContain(`volume ${JUNHO} 1.5`);
  await volume.fill("100");
  expect(await stored()).toEqual({});
});

test("a participant's row mutes him for me alone and sets his volume, back to 100%", async ({ open, page }) => {
  await enterRoom(page, open);
  await room(page, "setPeers", [JUNHO]);
  const row = page.locator(".qv-side-people li", {
    has: page.locator(`[data-testid="voice-participant"][data-user-id="${JUNHO}"]`),
  });
  const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem("qm.voice.peers") ?? "null"));
  const volume = row.getByRole("slider", { name: "사용자 볼륨" });
  await expect(volume).toHaveAttribute("title", "기본 볼륨");
  await expect(row.getByRole("button", { name: "100%로 되돌리기" })).toHaveCount(0);

  await row.getByRole("button", { name: "음소거 (나에게만 적용)" }).click();
  const unmute = row.getByRole("button", { name: "음소거 해제" });
  await expect(unmute).toHaveAttribute("aria-pressed", "true");
  expect(await stored()).toEqual({ [JUNHO]: { volume: 1, muted: true } });
  expect((await roomLog(page)).at(-1)).toBe(`volume ${JUNHO} 0`);

  await volume.fill("150");
  await expect(volume).toHaveAttribute("title", "150%");
  // going back to 100% keeps him muted
  await row.getByRole("button", { name: "100%로 되돌리기" }).click();
  await expect(volume).toHaveAttribute("title", "기본 볼륨");
  expect(await stored()).toEqual({ [JUNHO]: { volume: 1, muted: true } });
  await unmute.click();
  expect(await stored()).toEqual({});
  expect((await roomLog(page)).at(-1)).toBe(`volume ${JUNHO} 1`);
  // the user's own row has none of it
  await deliver(page, event("voice_join"));
  const mine = page.locator(".qv-side-people li", {
    has: page.locator(`[data-testid="voice-participant"][data-user-id="${ME}"]`),
  });
  await expect(mine).toBeVisible();
  await expect(mine.getByRole("slider")).toHaveCount(0);
});

test("the room's count opens its participant panel with everyone's marks", async ({ open, page }) => {
  await enterRoom(page, open);
  await room(page, "setPeers", [{ identity: JUNHO, micOn: false }]);
  await page.locator(".qv-room").getByRole("button", { name: "참여자 2명" }).click();
  const panel = page.getByRole("complementary", { name: "참여자 2명" });
  await expect(panel).toContainText("볼륨과 음소거는 내 쪽에서 들리는 소리만 바꿉니다.");
  const rows = panel.getByTestId("voice-participant");
  await expect
    .poll(() => rows.evaluateAll((els) => els.map((e) => e.getAttribute("data-user-id"))))
    .toEqual([ME, JUNHO]);
  await expect(rows.nth(1)).toContainText("마이크 꺼짐");
  await expect(rows.nth(0)).not.toContainText("마이크 꺼짐");
  // the sidebar knows his microphone too, from the room the user is in
  await expect(page.locator(`.qv-side-people [data-user-id="${JUNHO}"]`).first()).toContainText("마이크 꺼짐");

  await page.locator(".qv-room").getByRole("button", { name: "헤드셋 끄기 (모든 소리 끄기)" }).click();
  await expect(rows.nth(0)).toContainText("헤드셋 켜기");
  await expect(rows.nth(0)).toContainText("마이크 꺼짐");
  await expect(panel.getByRole("slider", { name: "사용자 볼륨" })).toHaveCount(1);
  await page.locator(".qv-room").getByRole("button", { name: "참여자 2명" }).click();
  await expect(panel).toHaveCount(0);
});

test("a failing room shows its screen's error with a retry, and the rest of the page stays", async ({ open, page }) => {
  // the boundary handles the failure; React still reports it, which is expected here alone
  await page.addInitScript(() => {
    const error = console.error.bind(console);
    console.error = (...args: unknown[]) =>
      args[0] instanceof Error && args[0].message === "broken media room" ? console.warn(...args) : error(...args);
  });
  await enterRoom(page, open);
  await page.evaluate(() => ((window as any).__roomCtl.broken = true));
  await room(page, "emit", { kind: "speaking", identities: [JUNHO] });
  const failed = page.locator(".qv-main").getByRole("alert");
  await expect(failed).toContainText("화면을 표시하지 못했습니다. 다시 시도해 주세요.");
  await expect(page.locator(".qv-room")).toHaveCount(0);
  await expect(page.getByTestId("voice-bar")).toContainText("음성 연결됨");

  await page.evaluate(() => ((window as any).__roomCtl.broken = false));
  await failed.getByRole("button", { name: "다시 시도" }).click();
  await expect(page.locator(".qv-room")).toBeVisible();
  await expect(failed).toHaveCount(0);
});

test.describe("the call grid", () => {
  const other = (n: number) => `0190a1b2-0000-4000-8000-0000000001${String(n).padStart(2, "0")}`;
  const five = [JUNHO, other(1), other(2), other(3), other(4)];
  const tiles = (page: Page) => page.getByTestId("voice-tile");
  const tileIds = async (page: Page) =>
    (await tiles(page).evaluateAll((els) => els.map((e) => e.getAttribute("data-user-id")))) as string[];

  test("pages of four, speaker follow, page sizes, share selection and full screen", async ({ open, page }) => {
    await enterRoom(page, open);
    await room(page, "setPeers", five);
    const bar = page.getByTestId("voice-view-bar");
    await expect(bar.getByRole("button", { name: "4명" })).toHaveAttribute("aria-pressed", "true");
    await expect(bar).toContainText("1 / 2");
    await expect(tiles(page)).toHaveCount(4);

    // someone speaking on the other page for a second brings it into view
    await room(page, "emit", { kind: "speaking", identities: [other(4)] });
    await expect(bar).toContainText("2 / 2");
    await expect(tiles(page)).toHaveCount(2);
    await bar.getByRole("button", { name: "이전 참가자" }).click();
    await expect(bar).toContainText("1 / 2");
    await expect(bar.getByRole("checkbox", { name: "발언자 따라가기" })).not.toBeChecked();

    await bar.getByRole("button", { name: "9명" }).click();
    await expect(tiles(page)).toHaveCount(6);
    await expect(bar.getByRole("button", { name: "이전 참가자" })).toHaveCount(0);
    // one per page shows the speaker
    await bar.getByRole("button", { name: "발표" }).click();
    expect(await tileIds(page)).toEqual([other(4)]);
    await expect(bar).toContainText("6 / 6");

    // two shares: the share alone by default, the first remote one until another is picked
    await room(page, "setPeers", [
      { identity: JUNHO, screenOn: true },
      { identity: other(1), screenOn: true },
    ]);
    await expect(bar.getByRole("button", { name: "공유 화면만" })).toHaveAttribute("aria-pressed", "true");
    await expect(tiles(page)).toHaveCount(0);
    const share = page.getByTestId("voice-share");
    await expect(share).toHaveAttribute("data-user-id", JUNHO);
    await expect(share).toContainText("박준호님의 화면");
    await bar.getByRole("combobox", { name: "공유 화면 선택" }).selectOption(other(1));
    await expect(share).toHaveAttribute("data-user-id", other(1));
    await bar.getByRole("button", { name: "1명" }).click();
    await expect(tiles(page)).toHaveCount(1);

    await share.getByRole("button", { name: "전체 화면" }).click();
    await expect
      .poll(() => page.evaluate(() => document.fullscreenElement?.getAttribute("data-testid") ?? null))
      .toBe("voice-share");
  });

  test("dragging reorders the room and the sidebar for this user, until reset", async ({ open, page }) => {
    await enterRoom(page, open);
    await room(page, "setPeers", [JUNHO]);
    await deliver(page, event("voice_join"));
    expect(await tileIds(page)).toEqual([ME, JUNHO]);
    await tiles(page).nth(0).dragTo(tiles(page).nth(1));
    await expect.poll(() => tileIds(page)).toEqual([JUNHO, ME]);
    const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem("qm.voice.order") ?? "null"));
    expect(await stored()).toEqual({ [VOICE]: [JUNHO, ME] });
    const side = page.locator(`[data-testid="voice-participant"]`);
    await expect
      .poll(() => side.evaluateAll((els) => els.map((e) => e.getAttribute("data-user-id"))))
      .toEqual([JUNHO, ME]);

    await page.locator(`[data-testid="voice-participant"][data-user-id="${JUNHO}"]`).click();
    await page.getByRole("dialog", { name: "박준호" }).getByRole("button", { name: "입장 순서로 되돌리기" }).click();
    expect(await stored()).toEqual({});
    await expect.poll(() => tileIds(page)).toEqual([ME, JUNHO]);
  });
});

const base = `/channels/${VOICE}/voice`;

/** A channel that needs approval: the request stays pending once, then ends as `last`. */
async function needsApproval(page: Page, open: (n: Native) => Promise<Page>, last: string) {
  await page.addInitScript(fakeMediaRoom);
  await open(
    native({
      mod: { voice_approval: true },
      routes: {
        [`POST ${base}/admission`]: { answer: { id: REQ, status: "pending" } },
        [`GET ${base}/admission/${REQ}`]: [{ answer: { status: "pending" } }, { answer: { status: last } }],
        [`DELETE ${base}/admission/${REQ}`]: { answer: null },
        [`POST ${base}/join`]: { answer: GRANT },
      },
    }),
  );
  await entry(page, VOICE).click();
  await page.getByRole("button", { name: "참여하기" }).click();
}

test("admission: waiting, then approval joins with the request id", async ({ open, page }) => {
  await needsApproval(page, open, "approved");
  await expect(page.getByText("관리자 승인 대기 중 · 승인되면 자동으로 연결됩니다.")).toBeVisible();
  await expect(page.getByTestId("voice-bar")).toContainText("승인 대기");
  await expect(page.locator(".qv-room")).toBeVisible({ timeout: 8000 });
  const posts = await apiCalls(page, "POST");
  expect(posts.at(-1)).toMatchObject({ path: `${base}/join`, query: { request_id: REQ }, body: null });
  expect(await requests(page, "voice_join")).toEqual([]);
});

test("a pending admission is withdrawn by cancelling; a denial shows its text", async ({ open, page }) => {
  await needsApproval(page, open, "denied");
  await page.locator(".qv-lobby").getByRole("button", { name: "입장 요청 취소" }).click();
  await expect
    .poll(() => apiCalls(page, "DELETE"))
    .toEqual([{ method: "DELETE", path: `${base}/admission/${REQ}`, query: null, body: null }]);
  await page.getByRole("button", { name: "참여하기" }).click();
  await expect(page.getByRole("alert").filter({ hasText: "방 관리자가 입장 요청을 거절했습니다." })).toBeVisible({
    timeout: 8000,
  });
  expect(await roomLog(page)).toEqual([]);
});

test("a moderator admits from the queue and saves the admission settings", async ({ open, page }) => {
  const W1 = "0190a1b2-d000-4000-8000-0000000000b1";
  const record = { channel_id: VOICE, owner_id: ME, moderators: [], blocks: [] };
  const settings = { enabled: true, exempt: [], mute_on_join: false, mic_approval: false };
  await open(
    native({
      mod: { owner_id: ME, voice_waiting: true },
      routes: {
        [`GET ${base}/admission`]: {
          answer: {
            ...settings,
            waiting: [{ id: W1, user_id: JUNHO }],
            mic_waiting: [{ id: REQ, user_id: null }],
          },
        },
        [`PUT ${base}/admission/${W1}`]: { answer: { ...record, voice_waiting: true } },
        [`PUT ${base}/admission`]: { answer: { ...record, voice_approval: true, voice_waiting: false } },
      },
    }),
  );
  const entries = page.getByRole("region", { name: "회의실 · 입장" });
  await expect(entries).toContainText("회의실 · 입장 요청 1명");
  await expect(page.getByRole("region", { name: "회의실 · 마이크 켜기" })).toContainText("구성원");
  await entries.getByRole("button", { name: "승인" }).click();
  const puts = async () => (await apiCalls(page, "PUT")).map((a) => [a.path, a.body]);
  await expect.poll(puts).toEqual([[`${base}/admission/${W1}`, { approve: true }]]);

  await entry(page, VOICE).click();
  await page.locator(".qv-lobby").getByRole("button", { name: "음성·화상 채팅 입장 승인" }).click();
  const dialog = page.getByRole("dialog", { name: "음성·화상 채팅 입장 승인" });
  await expect(dialog.getByRole("checkbox", { name: /^음성·화상 채팅 입장 승인/ })).toBeChecked();
  await expect(dialog).toContainText("승인 없이 입장할 사람 · 0명");
  await dialog.getByRole("checkbox", { name: "박준호" }).check();
  await expect(dialog).toContainText("승인 없이 입장할 사람 · 1명");
  await dialog.getByRole("checkbox", { name: /^입장 시 마이크 자동 음소거/ }).check();
  await dialog.getByRole("button", { name: "저장" }).click();
  await expect(dialog).toHaveCount(0);
  expect((await puts()).at(-1)).toEqual([`${base}/admission`, { ...settings, exempt: [JUNHO], mute_on_join: true }]);
  // the answered record is applied: nobody waits any more
  await expect(page.getByRole("region", { name: "회의실 · 마이크 켜기" })).toHaveCount(0);
});

test("the room's owner drags a participant onto another voice channel's list to move him", async ({ open, page }) => {
  await open(native({ mod: { owner_id: ME }, routes: { [`POST ${base}/move`]: { answer: null } } }));
  const other = "0190a1b2-0000-4000-8000-000000000003";
  const junho = page.locator(`[data-testid="voice-participant"][data-user-id="${JUNHO}"]`);
  await expect(junho).toBeVisible();
  await deliver(page, {
    t: "voice_join",
    d: { channel_id: VOICE2, user_id: other, joined_at: "2026-06-02T01:10:00Z" },
  });
  const target = page.locator(`[data-testid="voice-participant"][data-user-id="${other}"]`);
  await dragOnto(junho, target);
  await expect(page.getByRole("status")).toHaveText("박준호님을 '작은 회의실'(으)로 옮겼습니다");
  const posts = (await apiCalls(page, "POST")).map((a) => [a.path, a.body]);
  expect(posts).toEqual([[`${base}/move`, { user_id: JUNHO, channel_id: VOICE2 }]]);
});

test("an empty voice channel's row takes a dragged participant, and oneself joins it", async ({ open, page }) => {
  await page.addInitScript(fakeMediaRoom);
  await open(native({ mod: { owner_id: ME }, routes: { [`POST ${base}/move`]: { answer: null } } }));
  const person = (id: string) => page.locator(`[data-testid="voice-participant"][data-user-id="${id}"]`);
  await expect(person(JUNHO)).toBeVisible();
  await dragOnto(person(JUNHO), entry(page, VOICE2));
  await expect(page.getByRole("status")).toHaveText("박준호님을 '작은 회의실'(으)로 옮겼습니다");
  const posts = (await apiCalls(page, "POST")).map((a) => [a.path, a.body]);
  expect(posts).toEqual([[`${base}/move`, { user_id: JUNHO, channel_id: VOICE2 }]]);

  await joinVoice(page);
  await deliver(page, event("voice_join"));
  await dragOnto(person(ME), entry(page, VOICE2));
  await expect.poll(() => requests(page, "voice_join")).toEqual([{ channelId: VOICE }, { channelId: VOICE2 }]);
  await expect(page.getByTestId("voice-bar")).toContainText("작은 회의실");
  expect((await apiCalls(page, "POST")).length).toBe(1);
});

test("a room's owner blocks a participant's microphone, and a refused removal says so", async ({ open, page }) => {
  const blocks = `/channels/${VOICE}/voice/blocks/${JUNHO}`;
  const kick = `/channels/${VOICE}/voice/participants/${JUNHO}`;
  const record = { channel_id: VOICE, owner_id: ME, moderators: [] };
  await open(
    native({
      mod: { owner_id: ME },
      routes: {
        [`PUT ${blocks}`]: { answer: { ...record, blocks: [{ user_id: JUNHO, mic: true, camera: false }] } },
        [`DELETE ${kick}`]: { error: { code: "forbidden", message: "missing permission: MOVE_MEMBERS" } },
      },
    }),
  );
  const junho = page.locator(`[data-testid="voice-participant"][data-user-id="${JUNHO}"]`);
  await junho.click();
  const menu = page.getByRole("dialog", { name: "박준호" });
  // the owner may appoint him, who is no moderator yet
  await expect(menu.getByRole("checkbox", { name: /이 채널 관리자/ })).not.toBeChecked();
  const mic = menu.getByRole("checkbox", { name: /마이크 강제로 끄기/ });
  await mic.click();
  await expect(mic).toBeChecked();
  await expect(junho).toContainText("관리자가 마이크를 껐습니다");
  const sent = (await requests(page, "api_call")).filter((a) => a.path === blocks);
  expect(sent.map((a) => [a.method, a.body])).toEqual([["PUT", { mic: true, camera: false }]]);

  await menu.getByRole("button", { name: "내보내기" }).click();
  await expect(menu).toContainText("통화에서 내보낼까요?");
  await menu.getByRole("button", { name: "내보내기" }).click();
  await expect(menu.getByRole("alert")).toHaveText("이 참여자를 내보낼 권한이 없습니다.");
  expect((await requests(page, "api_call")).filter((a) => a.path === kick).map((a) => a.method)).toEqual(["DELETE"]);
});

test.describe("meeting notes", () => {
  const NOTE = "0190a1b2-a000-4000-8000-0000000000a1";
  const status = cases("api_call", "assistant status")[0]!;
  const note = (state: string, lines: unknown[] = []) => ({
    id: NOTE,
    channel_id: VOICE,
    status: state,
    starter_name: "김민지",
    started_at: "2026-12-31T09:00:00Z",
    lines,
  });
  const line = (id: string, userId: string, name: string, text: string, second: number) => ({
    id,
    note_id: NOTE,
    user_id: userId,
    user_name: name,
    text,
    spoken_at: `2026-12-31T09:00:${String(second).padStart(2, "0")}Z`,
    duration_ms: 1500,
  });
  const notesCalls = async (page: Page, p: string) =>
    (await requests(page, "api_call")).filter((a) => a.path === p).map((a) => [a.method, a.query ?? a.body]);

  test("captions keep to the last two groups while the chat is beside the room, and show more without it", async ({
    open,
    page,
  }) => {
    await page.addInitScript(fakeMediaRoom, true);
    const lines = [
      line("l1", JUNHO, "박준호", "첫 안건입니다", 5),
      line("l2", ME, "김민지", "네 알겠습니다", 10),
      line("l3", JUNHO, "박준호", "다음 안건입니다", 20),
    ];
    await open(
      native({ routes: { "GET /ai/status": status, "GET /ai/voice-notes/live": { answer: note("live", lines) } } }),
    );
    await joinVoice(page);
    const roomView = page.locator(".qv-room");
    const captions = roomView.locator(".qa-captions p");
    await expect(captions).toHaveText(["김김민지 네 알겠습니다", "박박준호 다음 안건입니다"]);
    await roomView.getByRole("button", { name: "채팅" }).click();
    await expect(captions).toHaveText(["박박준호 첫 안건입니다", "김김민지 네 알겠습니다", "박박준호 다음 안건입니다"]);
  });

  test("notes started in a room: own speech recorded, lines as captions, re-read on reconnection, ended", async ({
    open,
    page,
  }) => {
    await page.addInitScript(fakeMediaRoom, true);
    await open(
      native({
        routes: {
          "GET /ai/status": status,
          "GET /ai/voice-notes/live": [
            { answer: null },
            { answer: note("live", [line("l9", ME, "김민지", "서버에서 읽은 발언", 30)]) },
          ],
          "POST /ai/voice-notes": { answer: note("live") },
          [`POST /ai/voice-notes/${NOTE}/stop`]: { answer: note("summarizing") },
          ...answeredAs("meeting note speech", `/ai/voice-notes/${NOTE}/segments`),
        },
      }),
    );
    await joinVoice(page);
    // joining reads the channel's live note: there is none yet
    await expect.poll(() => notesCalls(page, "/ai/voice-notes/live")).toEqual([["GET", { channel_id: VOICE }]]);
    const roomView = page.locator(".qv-room");

    await roomView.getByRole("button", { name: "AI 회의록 비서 부르기" }).click();
    const invite = page.getByRole("dialog", { name: "AI 회의록 비서 부르기" });
    await invite.getByRole("button", { name: "부르기" }).click();
    await expect(invite).toHaveCount(0);
    expect(await notesCalls(page, "/ai/voice-notes")).toEqual([["POST", { channel_id: VOICE }]]);

    const notice = roomView.locator(".qa-notes-notice");
    await expect(notice).toHaveText(
      "AI 회의록이 이 통화를 기록하고 있습니다 · 김민지님이 불렀습니다 · 내 발언 기록 중",
    );
    await expect(roomView.locator(".qa-note-tile")).toContainText("듣는 중 · ");
    const captions = roomView.locator(".qa-captions");
    await expect(captions).toHaveText("말하면 여기에 누가 무슨 말을 했는지 자막으로 나옵니다.");

    // lines arrive out of order and once twice; captions keep spoken order and join close lines
    const tile = roomView.locator(".qa-note-tile");
    await expect(tile).not.toHaveAttribute("data-flash");
    await deliver(page, { t: "voice_note_line", d: line("l2", JUNHO, "박준호", "안건은 두 가지입니다", 8) });
    // the tile flashes for a moment when a line arrives, then is still again
    await expect(tile).toHaveAttribute("data-flash", "true");
    await expect(tile).not.toHaveAttribute("data-flash");
    await deliver(page, { t: "voice_note_line", d: line("l1", JUNHO, "박준호", "회의를 시작하겠습니다", 5) });
    await deliver(page, { t: "voice_note_line", d: line("l1", JUNHO, "박준호", "회의를 시작하겠습니다", 5) });
    // a speaker neither named nor a member reads 알 수 없음
    const stranger = "0190a1b2-0000-4000-8000-0000000000ff";
    await deliver(page, { t: "voice_note_line", d: line("l3", stranger, "", "네 좋습니다", 11) });
    await expect(captions.locator("p")).toHaveText([
      "박박준호 회의를 시작하겠습니다 안건은 두 가지입니다",
      "알알 수 없음 네 좋습니다",
    ]);

    // captions switched off in the notes menu disappear; the record stays in the menu
    await roomView.getByRole("button", { name: "AI 회의록", exact: true }).click();
    const menu = page.getByRole("menu", { name: "AI 회의록 · 듣는 중" });
    await menu.getByRole("checkbox", { name: "실시간 자막" }).uncheck();
    await expect(captions).toHaveCount(0);
    expect(await page.evaluate(() => localStorage.getItem("qm.voiceNotes.captions"))).toBe("off");
    await menu.getByRole("checkbox", { name: "실시간 자막" }).check();
    await expect(captions.locator("p")).toHaveCount(2);

    // with the microphone off the user's speech is not recorded
    await roomView.getByRole("button", { name: "마이크", exact: true }).click();
    await expect(notice).toContainText("마이크 꺼짐 — 내 발언은 기록되지 않음");
    await roomView.getByRole("button", { name: "마이크", exact: true }).click();
    await expect(notice).toContainText("내 발언 기록 중");

    // a reconnection reads the live note again, and what the server holds replaces the local lines
    await room(page, "emit", { kind: "reconnecting" });
    await room(page, "emit", { kind: "reconnected" });
    await expect(captions.locator("p")).toHaveText(["김김민지 서버에서 읽은 발언"]);
    expect(await notesCalls(page, "/ai/voice-notes/live")).toHaveLength(2);

    await roomView.getByRole("button", { name: "AI 회의록", exact: true }).click();
    await page.getByRole("menuitem", { name: "끝내고 회의록 올리기" }).click();
    await expect(notice).toHaveText("기록을 정리해 회의록을 쓰고 있습니다. 끝나면 채널에 올라갑니다.");
    await expect(captions).toHaveCount(0);
    await expect(roomView.getByRole("button", { name: "AI 회의록을 쓰는 중" })).toBeVisible();
    expect(await notesCalls(page, `/ai/voice-notes/${NOTE}/stop`)).toEqual([["POST", null]]);
  });
});

test("the lobby counts who is in the room, and says when nobody is", async ({ open, page }) => {
  await page.addInitScript(fakeMediaRoom);
  await open(native());
  await entry(page, VOICE).click();
  const count = page.getByTestId("voice-lobby-count");
  await expect(count).toHaveText("1명 참여 중");
  await deliver(page, event("voice_leave"));
  await expect(count).toHaveText("아직 아무도 없습니다");
});

test.describe("joining is refused before any connection", () => {
  for (const [name, opts, text] of [
    ["without CONNECT", { connect: false }, "참여 권한 없음"],
    [
      "a ws: address of another host",
      { defaults: { voice_join: { ok: { ...GRANT, url: "ws://media.quillmere.test" } } } },
      "음성 채널에 연결할 수 없습니다. 외부 음성 서버에는 암호화된 WSS 주소가 필요합니다.",
    ],
    [
      "a refused join",
      { defaults: { voice_join: { err: "voice server unavailable" } } },
      "음성 채널에 연결할 수 없습니다. voice server unavailable",
    ],
  ] as const) {
    test(name, async ({ open, page }) => {
      await page.addInitScript(fakeMediaRoom);
      await open(native(opts));
      await entry(page, VOICE).click();
      await expect(page.getByText("1명 참여 중")).toBeVisible();
      if ("connect" in opts) {
        await expect(page.getByText(text)).toBeVisible();
        await expect(page.getByRole("button", { name: "참여하기" })).toHaveCount(0);
        expect(await requests(page, "voice_join")).toEqual([]);
      } else {
        await page.getByRole("button", { name: "참여하기" }).click();
        await expect(page.getByRole("alert").filter({ hasText: text })).toBeVisible();
      }
      expect(await roomLog(page)).toEqual([]);
    });
  }
});

test("an administrator joins a room whose channel rights leave out the voice ones", async ({ open, page }) => {
  await page.addInitScript(fakeMediaRoom);
  // the workspace's every permission below bit 32, the administrator's among them
  const r = readyWith({}, false) as { d: { me: { permissions: number } } };
  r.d.me.permissions = 4294967295;
  await open({
    ...native({ connect: false }),
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", r],
    ],
  });
  await entry(page, VOICE).click();
  await expect(page.getByText("참여 권한 없음")).toHaveCount(0);
  await page.getByRole("button", { name: "참여하기" }).click();
  await expect(page.locator(".qv-room")).toBeVisible();
  expect((await requests(page, "voice_join")).map((a) => a.channelId)).toEqual([VOICE]);
});

test.describe("calls", () => {
  const callPath = `/channels/${DM}/voice/calls/${CALL}`;

  test("an incoming call prompts and is declined", async ({ open, page }) => {
    await page.addInitScript(fakeMediaRoom);
    await open(native({ routes: { [`DELETE ${callPath}`]: { answer: null } } }));
    await expect(page.getByTestId("sidebar")).toBeVisible();
    await deliver(page, event("dm_call"));
    const prompt = page.getByRole("dialog", { name: "박준호" });
    await expect(prompt).toContainText("음성 통화 요청이 왔습니다");
    await prompt.getByRole("button", { name: "거절" }).click();
    await expect(prompt).toHaveCount(0);
    expect(await apiCalls(page, "DELETE")).toEqual([
      { method: "DELETE", path: callPath, query: { decline: true }, body: null },
    ]);
  });

  for (const [name, caller] of [
    ["a caller who is no member", "0190a1b2-0000-4000-8000-0000000000ff"],
    ["a call without its caller", null],
  ] as const) {
    test(`${name} is named 상대방 in the prompt`, async ({ open, page }) => {
      await page.addInitScript(fakeMediaRoom);
      await open(native());
      await expect(page.getByTestId("sidebar")).toBeVisible();
      const ringing = event("dm_call") as unknown as { d: object };
      await deliver(page, { t: "dm_call", d: { ...ringing.d, caller_id: caller } });
      const prompt = page.getByRole("dialog", { name: "상대방" });
      await expect(prompt.getByRole("heading")).toHaveText("상대방");
      await expect(prompt).toContainText("음성 통화 요청이 왔습니다");
      await expect(prompt.getByRole("button", { name: "수락" })).toBeVisible();
    });
  }

  test("a blocked caller is declined without a prompt", async ({ open, page }) => {
    await page.clock.install();
    await page.addInitScript(fakeMediaRoom);
    await open(
      native({
        routes: { "GET /users/@me/blocks": { answer: [JUNHO] }, [`DELETE ${callPath}`]: { answer: null } },
      }),
    );
    await expect
      .poll(async () => (await requests(page, "api_call")).some((a) => a.path === "/users/@me/blocks"))
      .toBe(true);
    await page.clock.runFor(100); // the answer's timers and what they start
    await deliver(page, event("dm_call"));
    await expect
      .poll(() => apiCalls(page, "DELETE"))
      .toEqual([{ method: "DELETE", path: callPath, query: { decline: true }, body: null }]);
    await expect(page.getByRole("dialog")).toHaveCount(0);
  });

  test("calling POSTs a call and cancelling DELETEs it", async ({ open, page }) => {
    await page.addInitScript(fakeMediaRoom);
    const outgoing = { ...(event("dm_call") as unknown as { d: object }).d, caller_id: ME, callee_id: JUNHO };
    await open(
      native({
        routes: {
          [`POST /channels/${DM}/voice/calls`]: { answer: { d: outgoing } },
          [`GET ${callPath}`]: { answer: { d: outgoing } },
          [`DELETE ${callPath}`]: { answer: null },
        },
      }),
    );
    await entry(page, DM).click();
    await page.getByRole("button", { name: "음성 통화" }).click();
    const prompt = page.getByRole("dialog", { name: "박준호" });
    await expect(prompt).toContainText("응답을 기다리는 중…");
    await prompt.getByRole("button", { name: "통화 취소" }).click();
    await expect(prompt).toHaveCount(0);
    expect((await apiCalls(page, "POST")).map((a) => a.path)).toEqual([`/channels/${DM}/voice/calls`]);
    expect(await apiCalls(page, "DELETE")).toEqual([{ method: "DELETE", path: callPath, query: null, body: null }]);
  });
});

test.describe("the real media client", () => {
  test("opens the room's signalling with the token and reports the refusal", async ({ open, page }) => {
    const seen: { url: string; auth: string }[] = [];
    // the socket is accepted and closed at once with a policy close, and any plain request
    // is answered without content: the page's console stays clean while the room fails
    const server = http.createServer((req, res) => {
      seen.push({ url: req.url ?? "", auth: req.headers.authorization ?? "" });
      res.writeHead(200, { "content-type": "text/plain", "access-control-allow-origin": "*" }).end("refused");
    });
    server.on("upgrade", (req, socket) => {
      seen.push({ url: req.url ?? "", auth: req.headers.authorization ?? "" });
      const accept = crypto
        .createHash("sha1")
        .update(`${String(req.headers["sec-websocket-key"])}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`)
        .digest("base64");
      socket.write(
        `HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`,
      );
      const reason = Buffer.from("refused");
      socket.end(Buffer.concat([Buffer.from([0x88, reason.length + 2, 0x03, 0xf0]), reason]));
    });
    await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
    const url = `ws://127.0.0.1:${(server.address() as AddressInfo).port}`;
    try {
      await open(native({ defaults: { voice_join: { ok: { url, token: GRANT.token } } } }));
      await entry(page, VOICE).click();
      await page.getByRole("button", { name: "참여하기" }).click();
      await expect(page.getByRole("alert").filter({ hasText: "음성 채널에 연결할 수 없습니다. " })).toBeVisible({
        timeout: 15_000,
      });
      expect(seen.some((r) => r.url.startsWith("/rtc"))).toBe(true);
      expect(seen.some((r) => r.url.includes(GRANT.token) || r.auth.includes(GRANT.token))).toBe(true);
    } finally {
      server.close();
    }
  });

  test("a simulated room of ten starts muted", async ({ open, page }) => {
    await page.addInitScript(() => {
      (window as any).__qmTestSimulate = {
        participants: { count: 10, audio: false, video: false },
        publish: { audio: false, video: false },
      };
    });
    await open(native());
    await entry(page, VOICE).click();
    await page.getByRole("button", { name: "참여하기" }).click();
    await expect(page.locator(".qv-count")).toHaveText("참여자 10명");
    await expect(page.getByTestId("voice-view-bar")).toContainText("1 / 3");
    await expect(page.getByText("참가자가 많아 마이크를 끄고 입장했습니다. 발언할 때 켜 주세요.")).toBeVisible();
    await page.locator(".qv-room").getByRole("button", { name: "나가기" }).click();
    await expect(page.getByRole("button", { name: "참여하기" })).toBeVisible();
  });
});

test("a call tile carries the person's rank badge", async ({ open, page }) => {
  await enterRoom(page, open, native({ mod: { owner_id: ME } }));
  const mine = page.locator(`[data-testid="voice-tile"][data-user-id="${ME}"] .qv-label`);
  await expect(mine.locator(".qv-badge")).toHaveText("방장");
  await expect(page.locator(`[data-testid="voice-tile"][data-user-id="${JUNHO}"] .qv-badge`)).toHaveCount(0);
});
