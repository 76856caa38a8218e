// Voice settings, the room's chat beside it, answering calls, caption languages and the
// assistant's knowledge and example questions, each through what the user presses.
import type { Page } from "@playwright/test";
import { cases, event, expect, ready, requests, test, type Native } from "./fixtures";
import {
  CALL,
  DM,
  FAKE_MEDIA,
  GRANT,
  JUNHO,
  VOICE,
  apiCalls,
  deliver,
  enterRoom,
  entry,
  fakeMediaRoom,
  joinVoice,
  native,
  room,
  roomLog,
} from "./voice-room";

test.use({ ...FAKE_MEDIA, timezoneId: "Asia/Seoul" });

const storedPrefs = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem("qm.media.prefs") ?? "{}"));

async function openMediaSettings(page: Page) {
  await page.getByTestId("user-panel").click();
  await page.getByRole("menuitem", { name: "음성 · 영상 설정…" }).click();
  return page.getByRole("dialog", { name: "음성 · 영상 설정" });
}

/** Seeds one local storage entry before the page's scripts read it. */
const seed = (page: Page, key: string, value: string) =>
  page.addInitScript(([k, v]) => localStorage.setItem(k!, v!), [key, value]);

test.describe("media settings", () => {
  const CHECKS = [
    ["muteLargeRooms", "대규모 회의에 음소거로 입장", "나를 포함해 10명 이상이면 마이크를 끄고 입장합니다"],
    ["noiseSuppression", "잡음 제거", "키보드·주변 소음을 줄입니다"],
    ["echoCancellation", "에코 제거", "스피커 소리가 마이크로 다시 들어가는 것을 막습니다"],
    ["autoGainControl", "자동 음량 조절", "목소리 크기를 일정하게 맞춥니다"],
  ] as const;

  test("each check box reads its label and hint, starts on, and stores only its own key", async ({ open, page }) => {
    await open(native());
    const dialog = await openMediaSettings(page);
    await expect(dialog).toContainText("설정은 이 기기에 저장되며 통화 중에도 바로 적용됩니다.");
    for (const [key, label, hint] of CHECKS) {
      const box = dialog.getByRole("checkbox", { name: `${label} ${hint}`, exact: true });
      await expect(box).toBeChecked();
      await box.uncheck();
      const off = await storedPrefs(page);
      expect(off[key], key).toBe(false);
      for (const [other] of CHECKS) if (other !== key) expect(off[other], `${other} after ${key}`).toBe(true);
      await box.check();
      expect((await storedPrefs(page))[key], key).toBe(true);
    }
    // what was stored is what the dialog shows next time
    await dialog.getByRole("checkbox", { name: /^에코 제거/ }).uncheck();
    await dialog.getByRole("button", { name: "완료" }).click();
    await page.reload();
    const again = await openMediaSettings(page);
    await expect(again.getByRole("checkbox", { name: /^에코 제거/ })).not.toBeChecked();
    await expect(again.getByRole("checkbox", { name: /^잡음 제거/ })).toBeChecked();
  });

  test("the room connects with the capture settings chosen before, and takes changes while live", async ({
    open,
    page,
  }) => {
    await page.addInitScript(fakeMediaRoom);
    await open(native());
    const dialog = await openMediaSettings(page);
    await dialog.getByRole("checkbox", { name: /^잡음 제거/ }).uncheck();
    await dialog.getByRole("checkbox", { name: /^자동 음량 조절/ }).uncheck();
    await dialog.getByRole("button", { name: "완료" }).click();
    await joinVoice(page);
    const capture = await page.evaluate(() => (window as any).__roomCtl.capture);
    expect(capture).toMatchObject({ noiseSuppression: false, echoCancellation: true, autoGainControl: false });
    expect((await roomLog(page)).filter((l) => l.startsWith("capture"))).toEqual([]);

    const live = await openMediaSettings(page);
    await live.getByRole("checkbox", { name: /^에코 제거/ }).uncheck();
    await live.getByRole("checkbox", { name: /^잡음 제거/ }).check();
    // a device change switches the device alone
    const mic = live.getByRole("combobox", { name: "마이크" });
    await expect(mic.locator("option")).not.toHaveCount(1);
    await mic.selectOption((await mic.locator("option").nth(1).getAttribute("value")) ?? "");
    await expect
      .poll(async () => (await roomLog(page)).filter((l) => /^(capture|device)/.test(l)))
      .toEqual([
        "capture false false false",
        "capture true false false",
        expect.stringMatching(/^device audioinput ./),
      ]);
  });

  for (const [name, access] of [
    ["with device access, microphone, speaker and camera are chosen", true],
    ["without device access, the dialog says so and keeps its check boxes", false],
  ] as const) {
    test(name, async ({ open, page }) => {
      if (!access)
        await page.addInitScript(() => Object.defineProperty(navigator, "mediaDevices", { value: undefined }));
      await open(native());
      const dialog = await openMediaSettings(page);
      for (const kind of ["마이크", "스피커", "카메라"]) {
        const select = dialog.getByRole("combobox", { name: kind, exact: true });
        if (access) await expect(select.locator("option").first()).toHaveText("시스템 기본값");
        else await expect(select).toHaveCount(0);
      }
      await expect(dialog.getByText("이 환경에서는 장치를 고를 수 없습니다.")).toHaveCount(access ? 0 : 1);
      await expect(dialog.getByRole("checkbox")).toHaveCount(CHECKS.length);
    });
  }

  const others = (n: number) =>
    Array.from({ length: n }, (_, i) => `0190a1b2-0000-4000-8000-0000000002${String(i).padStart(2, "0")}`);
  for (const [name, large, peers, muted] of [
    ["on, nine others: ten with me start muted", true, 9, true],
    ["on, eight others: nine with me start speaking", true, 8, false],
    ["off, nine others: the microphone goes on", false, 9, false],
  ] as const) {
    test(`large-room mute ${name}`, async ({ open, page }) => {
      await page.addInitScript(fakeMediaRoom);
      await open(native());
      if (!large) {
        const dialog = await openMediaSettings(page);
        await dialog.getByRole("checkbox", { name: /^대규모 회의에 음소거로 입장/ }).uncheck();
        await dialog.getByRole("button", { name: "완료" }).click();
      }
      await expect(page.getByTestId("sidebar")).toBeVisible();
      await room(page, "setPeers", others(peers));
      await joinVoice(page);
      const mic = page.locator(".qv-room").getByRole("button", { name: "마이크", exact: true });
      await expect(mic).toHaveAttribute("aria-pressed", String(!muted));
      const notice = page.getByText("참가자가 많아 마이크를 끄고 입장했습니다. 발언할 때 켜 주세요.");
      await expect(notice).toHaveCount(muted ? 1 : 0);
      expect((await roomLog(page)).filter((l) => l.startsWith("mic"))).toEqual(muted ? [] : ["mic true"]);
    });
  }
});

test("the chat beside a voice room hides, stays hidden across a restart, and shows again", async ({ open, page }) => {
  await enterRoom(page, open);
  const toggle = page.locator(".qv-room").getByRole("button", { name: "채팅", exact: true });
  const chat = page.locator(".qv-chat");
  const stored = () => page.evaluate(() => localStorage.getItem("qm.voice.chat"));
  await expect(toggle).toHaveAttribute("aria-pressed", "true");
  await expect(chat).toBeVisible();
  expect(await stored()).toBeNull();

  await toggle.click();
  await expect(toggle).toHaveAttribute("aria-pressed", "false");
  await expect(chat).toHaveCount(0);
  expect(await stored()).toBe(JSON.stringify("off"));

  await page.reload();
  await entry(page, VOICE).click();
  await expect(page.getByRole("button", { name: "참여하기" })).toBeVisible();
  await expect(chat).toHaveCount(0);
  await page.getByRole("button", { name: "참여하기" }).click();
  await expect(toggle).toHaveAttribute("aria-pressed", "false");
  await toggle.click();
  await expect(chat).toBeVisible();
  expect(await stored()).toBeNull();
});

test.describe("answering a call", () => {
  const callPath = `/channels/${DM}/voice/calls/${CALL}`;
  const ringing = (event("dm_call") as unknown as { d: Record<string, unknown> }).d;
  const forCall = (put: Record<string, unknown>): Native =>
    native({
      routes: {
        [`GET ${callPath}`]: { answer: { d: ringing } },
        [`PUT ${callPath}`]: put,
        [`DELETE ${callPath}`]: { answer: null },
        [`POST /channels/${DM}/voice/join`]: { answer: GRANT },
      },
    });
  const methods = async (page: Page) =>
    (await requests(page, "api_call")).filter((a) => a.path === callPath && a.method !== "GET");

  test("수락 accepts, opens the conversation and joins its call; hanging up ends it", async ({ open, page }) => {
    // the chat was hidden beside voice rooms: a call shows its conversation all the same
    await seed(page, "qm.voice.chat", JSON.stringify("off"));
    await page.addInitScript(fakeMediaRoom);
    await open(forCall({ answer: { d: { ...ringing, status: "accepted" } } }));
    await expect(page.getByTestId("sidebar")).toBeVisible();
    await deliver(page, event("dm_call"));
    const prompt = page.getByRole("dialog", { name: "박준호" });
    await prompt.getByRole("button", { name: "수락" }).click();
    await expect(prompt).toHaveCount(0);

    const roomView = page.locator(".qv-room");
    await expect(roomView.locator("h2")).toHaveText("박준호");
    await expect(roomView.locator(".qv-state")).toHaveText("연결 중…");
    expect(await methods(page)).toEqual([{ method: "PUT", path: callPath, query: null, body: null }]);
    const joins = (await apiCalls(page, "POST")).map((a) => [a.path, a.query, a.body]);
    expect(joins).toEqual([[`/channels/${DM}/voice/join`, { call_id: CALL }, null]]);
    expect(await requests(page, "voice_join")).toEqual([]);
    expect((await roomLog(page))[0]).toBe(`connect ${GRANT.url} ${GRANT.token}`);
    await expect(page.locator(".qv-chat")).toBeVisible();
    await expect(roomView.getByRole("button", { name: "채팅", exact: true })).toHaveCount(0);

    await room(page, "setPeers", [JUNHO]);
    await expect(roomView.locator(".qv-state")).toHaveText("음성 통화 중");
    await roomView.getByRole("button", { name: "통화 종료" }).click();
    await expect(roomView).toHaveCount(0);
    await expect
      .poll(() => methods(page))
      .toContainEqual({ method: "DELETE", path: callPath, query: null, body: null });
    expect((await roomLog(page)).at(-1)).toBe("leave");
    expect(await page.evaluate(() => localStorage.getItem("qm.voice.chat"))).toBe(JSON.stringify("off"));
  });

  for (const [name, press, put, sent, notice] of [
    ["거절 declines it", "거절", { answer: null }, [{ method: "DELETE", query: { decline: true } }], null],
    [
      "a refused 수락 drops it without declining",
      "수락",
      { error: { code: "conflict", message: "call ended" } },
      [{ method: "PUT" }, { method: "DELETE", query: null }],
      "통화를 연결할 수 없습니다. 다시 시도해 주세요.",
    ],
  ] as const) {
    test(name, async ({ open, page }) => {
      await page.addInitScript(fakeMediaRoom);
      await open(forCall(put));
      await expect(page.getByTestId("sidebar")).toBeVisible();
      await deliver(page, event("dm_call"));
      const prompt = page.getByRole("dialog", { name: "박준호" });
      await prompt.getByRole("button", { name: press }).click();
      await expect(prompt).toHaveCount(0);
      await expect.poll(async () => (await methods(page)).length).toBe(sent.length);
      const got = await methods(page);
      sent.forEach((s, i) => expect(got[i]).toMatchObject(s));
      if (notice) await expect(page.getByText(notice)).toBeVisible();
      await expect(page.locator(".qv-room")).toHaveCount(0);
      expect(await roomLog(page)).toEqual([]);
      expect((await apiCalls(page, "POST")).map((a) => a.path)).toEqual([]);
    });
  }
});

test("a caption language translates the live note's lines; 말한 그대로 shows them as spoken", async ({
  open,
  page,
}) => {
  const NOTE = "0190a1b2-d000-4000-8000-000000000001";
  const line = event("voice_note_line") as unknown as { d: Record<string, unknown> };
  // far enough after the first line to be a caption of its own
  const second = {
    ...line.d,
    id: "0190a1b2-d100-4000-8000-000000000002",
    text: "안건은 두 가지입니다",
    spoken_at: "2026-12-31T09:00:40Z",
  };
  await page.addInitScript(fakeMediaRoom);
  await open(
    native({
      routes: {
        "GET /ai/status": cases("api_call", "assistant status")[0]!,
        "GET /ai/voice-notes/live": {
          answer: { id: NOTE, channel_id: VOICE, status: "live", started_at: "2026-12-31T09:00:00Z", lines: [] },
        },
        [`POST /ai/voice-notes/${NOTE}/translate`]: {
          answer: { translations: [{ line_id: line.d.id, text: "Let's get started" }] },
        },
      },
    }),
  );
  await joinVoice(page);
  const roomView = page.locator(".qv-room");
  await expect(roomView.locator(".qa-captions")).toBeVisible();
  await roomView.getByRole("button", { name: "AI 회의록", exact: true }).click();
  const menu = page.getByRole("menu", { name: "AI 회의록 · 듣는 중" });
  const lang = menu.getByRole("combobox", { name: /^자막 언어/ });
  await expect(lang).toHaveValue("");
  await lang.selectOption("en");
  expect(await page.evaluate(() => localStorage.getItem("qm.voiceNotes.captionLang"))).toBe("en");

  await deliver(page, line);
  const captions = roomView.locator(".qa-captions");
  await expect(captions).toContainText("Let's get started");
  await expect(captions).not.toContainText("회의를 시작하겠습니다");
  const asked = (await requests(page, "api_call")).filter((a) => a.path === `/ai/voice-notes/${NOTE}/translate`);
  expect(asked.map((a) => a.body)).toEqual([{ lang: "en", line_ids: [line.d.id] }]);

  await lang.selectOption("");
  expect(await page.evaluate(() => localStorage.getItem("qm.voiceNotes.captionLang"))).toBe("");
  await deliver(page, { t: "voice_note_line", d: second });
  await expect(captions.locator("p")).toHaveText([/회의를 시작하겠습니다$/, /안건은 두 가지입니다$/]);
  expect((await requests(page, "api_call")).filter((a) => a.path === `/ai/voice-notes/${NOTE}/translate`)).toEqual(
    asked,
  );
});

test.describe("the assistant", () => {
  const status = cases("api_call", "assistant status")[0]!;
  const question = cases("api_call", "assistant channel question")[0]!;
  const done = cases("api_call", "assistant job done")[0]!;
  const GENERAL = (question.args!.body as { channel_id: string }).channel_id;
  const manage = (on: boolean) => ({ answer: { ...(status.answer as object), can_manage_knowledge: on } });

  function withAssistant(routes: Record<string, unknown>): Native {
    return {
      answers: { restore_session: cases("restore_session", "stored session") },
      defaults: { list_messages: { ok: [] } },
      routes: {
        "GET /ai/status": status,
        "POST /ai/jobs": question,
        [`GET ${String(cases("api_call", "assistant job running")[0]!.args!.path)}`]: done,
        ...(routes as Native["routes"]),
      },
      afterSignIn: [
        ["gateway://status", "connected"],
        ["gateway://event", ready],
      ],
    };
  }

  async function panelOf(page: Page) {
    await page.getByRole("button", { name: "AI", exact: true }).click();
    return page.getByRole("complementary", { name: "AI 비서" });
  }

  for (const [who, manager] of [
    ["a manager may add the first document", true],
    ["anyone else waits for a manager", false],
  ] as const) {
    test(`an empty knowledge base: ${who}`, async ({ open, page }) => {
      await open(withAssistant({ "GET /ai/status": manage(manager), "GET /ai/knowledge": { answer: [] } }));
      const panel = await panelOf(page);
      await panel.getByRole("tab", { name: "지식 베이스" }).click();
      await expect(panel.getByText("아직 지식 베이스에 문서가 없습니다.")).toBeVisible();
      await expect(panel.getByRole("button", { name: "문서 추가하기" })).toHaveCount(manager ? 1 : 0);
      await expect(panel.getByText("관리자가 문서를 넣으면 질문할 수 있습니다.")).toHaveCount(manager ? 0 : 1);
      const box = panel.getByRole("textbox", { name: "회사 규정·안내 문서에 대해 물어보세요" });
      if (manager) await expect(box).toBeEnabled();
      else await expect(box).toBeDisabled();
      await expect(panel.getByRole("button", { name: "휴가 신청은 어떻게 해?" })).toHaveCount(manager ? 1 : 0);
      expect((await requests(page, "api_call")).filter((a) => a.path === "/ai/jobs")).toEqual([]);
    });
  }

  test("each tab's example questions ask themselves when pressed", async ({ open, page }) => {
    await open(withAssistant({ "GET /ai/knowledge": cases("api_call", "knowledge documents")[0]! }));
    const panel = await panelOf(page);
    for (const [tab, example, body] of [
      ["이 대화방", "결정된 사항과 담당자를 정리해줘", { kind: "channel_ask", channel_id: GENERAL }],
      ["회사 전체", "이번 주 우리 팀에서 결정된 일은?", { kind: "workspace_ask" }],
      ["지식 베이스", "경비 지출 규정에 대해서 알려줘", { kind: "knowledge_ask" }],
    ] as const) {
      await panel.getByRole("tab", { name: tab }).click();
      await panel.getByRole("button", { name: example }).click();
      const tabPanel = panel.getByRole("tabpanel", { name: tab });
      await expect(tabPanel.getByTestId("ai-answer")).toContainText("담당 박준호");
      await expect(tabPanel).toContainText(example);
      await expect(tabPanel.getByRole("button", { name: example })).toHaveCount(0);
      const sent = (await requests(page, "api_call")).filter((a) => a.method === "POST" && a.path === "/ai/jobs");
      expect(sent.at(-1)!.body, tab).toEqual({ ...body, question: example, history: [], tz_offset: -540 });
    }
  });
});
