// Channel creation and settings, and the user's own status and profile, in the browser.
import type { Page } from "@playwright/test";
import { asManager, cases, membersOf, emit, expect, ready, requests, test } from "./fixtures";

const GEN = "0190a1b2-1000-4000-8000-0000000000c1";
const ROLE = "0190a1b2-2000-4000-8000-000000000001";
const ME = "0190a1b2-0000-4000-8000-000000000001";
const PARK = "0190a1b2-0000-4000-8000-000000000002";

const base = asManager({ inChannels: true });
// the server's copy of a channel as a manager receives it: every right in it
const ALL = 2 ** 35 - 1;

const menu = (page: Page) => page.locator('[data-testid="section-menu"][data-section="channels"]');

test("a public channel is created without members and its people invited after, retried alone", async ({ open }) => {
  const created = cases("create_channel", "public text channel")[0]!.answer as { id: string };
  const page = await open({
    ...base,
    answers: { ...base.answers, create_channel: cases("create_channel", "public text channel") },
    routes: {
      [`POST /channels/${created.id}/members`]: [{ error: { message: "잠시 후 다시 시도하세요" } }, { answer: null }],
    },
  });
  await menu(page).click();
  await page.getByRole("menuitem", { name: "채널 만들기…" }).click();
  const dialog = page.getByRole("dialog", { name: "채널 만들기" });
  await dialog.getByLabel("이름").fill("개발");
  await dialog.getByLabel("설명").fill("개발 이야기");
  await dialog.getByRole("checkbox", { name: "박준호" }).check();
  await dialog.getByRole("button", { name: "만들기" }).click();
  await expect(dialog.getByRole("alert")).toHaveText(
    "채널은 만들어졌지만 사람을 추가하지 못했습니다: 잠시 후 다시 시도하세요",
  );
  await dialog.getByRole("button", { name: "다시 추가" }).click();
  await expect(dialog).toHaveCount(0);

  // the contract's body: no member_ids for a public channel, the admission settings always
  expect(await requests(page, "create_channel")).toEqual([cases("create_channel", "public text channel")[0]!.args]);
  const invites = (await requests(page, "api_call")).filter((a) => a.path === `/channels/${created.id}/members`);
  expect(invites.map((a) => [a.method, a.body])).toEqual([
    ["POST", { user_ids: [PARK] }],
    ["POST", { user_ids: [PARK] }],
  ]);
});

test("channel settings save the name and topic, an overwrite keeps its high bits, a webhook address shows once", async ({
  open,
}) => {
  const webhook = cases("create_webhook", "create")[0]!.answer as { url: string };
  const page = await open({
    ...base,
    answers: {
      ...base.answers,
      update_channel: [
        {
          answer: {
            ...(cases("update_channel", "topic")[0]!.answer as object),
            id: GEN,
            name: "공지",
            my_permissions: ALL,
          },
        },
      ],
      list_overwrites: [{ answer: [{ kind: "role", target_id: ROLE, allow: 2048, deny: 16384 + 2 ** 32 }] }],
      set_overwrite: [{ answer: null }],
      list_webhooks: cases("list_webhooks", "list"),
      create_webhook: cases("create_webhook", "create"),
    },
  });
  await menu(page).click();
  await page.getByRole("menuitem", { name: "채널 설정…" }).click();
  const dialog = page.getByRole("dialog");
  await expect(dialog).toHaveAccessibleName("#일반 설정");
  await dialog.getByLabel("이름").fill("공지");
  await dialog.getByLabel("설명").fill("새 주제");
  await dialog.getByRole("button", { name: "저장" }).click();
  await expect(dialog.getByRole("status")).toHaveText("저장했습니다");
  expect(await requests(page, "update_channel")).toEqual([{ channelId: GEN, req: { name: "공지", topic: "새 주제" } }]);

  await page.getByRole("dialog").getByRole("tab", { name: "권한" }).click();
  const reactions = page.getByRole("radiogroup", { name: "반응 추가" });
  await expect(reactions.getByRole("radio", { name: "막기" })).toBeChecked();
  await expect(
    page.getByRole("radiogroup", { name: "메시지 보내기" }).getByRole("radio", { name: "허용" }),
  ).toBeChecked();
  await reactions.getByRole("radio", { name: "허용" }).check();
  await page.getByRole("radiogroup", { name: "채널 보기" }).getByRole("radio", { name: "막기" }).check();
  await page.getByRole("tabpanel", { name: "권한" }).getByRole("button", { name: "저장" }).click();
  await expect(page.getByRole("tabpanel", { name: "권한" }).getByRole("status")).toHaveText("저장했습니다");
  expect(await requests(page, "set_overwrite")).toEqual([
    { channelId: GEN, kind: "role", targetId: ROLE, allow: 2048 + 16384, deny: 1024 + 2 ** 32 },
  ]);

  await page.getByRole("dialog").getByRole("tab", { name: "웹훅" }).click();
  await page.getByRole("button", { name: "웹훅 만들기" }).click();
  await expect(page.getByText("'관리 서버' URL — 지금만 표시됩니다. 안전한 곳에 보관하세요.")).toBeVisible();
  expect(await requests(page, "create_webhook")).toEqual([{ channelId: GEN, name: "관리 서버" }]);
  await expect(page.getByTestId("webhook-secret").getByRole("textbox")).toHaveValue(webhook.url);

  await page.getByRole("dialog").getByRole("button", { name: "닫기" }).click();
  await menu(page).click();
  await page.getByRole("menuitem", { name: "채널 설정…" }).click();
  await page.getByRole("dialog").getByRole("tab", { name: "웹훅" }).click();
  await expect(page.getByRole("tabpanel", { name: "웹훅" }).getByText("관리 서버").first()).toBeVisible();
  const found = await page.evaluate((url) => {
    const stored = [localStorage, sessionStorage].flatMap((s) => Object.keys(s).map((k) => k + (s.getItem(k) ?? "")));
    return document.documentElement.outerHTML.includes(url) || stored.some((v) => v.includes(url));
  }, webhook.url);
  expect(found).toBe(false);
});

test("status and profile send only what changed and show the answer", async ({ open }) => {
  const me = ((ready as any).d.members as any[]).find((m) => m.user.id === ME);
  const withStatus = { ...me, profile: { ...me.profile, status: { emoji: "📅", text: "회의 중", expires_at: null } } };
  const renamed = {
    ...withStatus,
    user: { ...me.user, display_name: "김민지B" },
    profile: { ...withStatus.profile, phone: "02-123-4567" },
  };
  const page = await open({
    ...base,
    routes: {
      "PUT /users/@me/status": [{ answer: withStatus }],
      "PATCH /users/@me/profile": [{ error: { message: "잠시 후 다시 시도하세요" } }, { answer: renamed }],
    },
  });
  await page.getByTestId("user-panel").click();
  await page.getByRole("menuitem", { name: "상태 설정…" }).click();
  const status = page.getByRole("dialog", { name: "상태 설정" });
  await status.getByRole("button", { name: /회의 중 — 1시간/ }).click();
  await status.getByLabel("상태 자동 해제").selectOption("never");
  await status.getByRole("button", { name: "저장" }).click();
  await expect(status).toHaveCount(0);
  await expect(page.getByTestId("user-panel")).toContainText("회의 중");

  await page.getByTestId("user-panel").click();
  await page.getByRole("menuitem", { name: "프로필 편집…" }).click();
  const profile = page.getByRole("dialog", { name: "프로필 편집" });
  await profile.getByLabel("표시 이름").fill("김민지B");
  await profile.getByLabel("전화번호", { exact: true }).fill("02-123-4567");
  // a refused save keeps what was typed and may be tried again
  await profile.getByRole("button", { name: "저장" }).click();
  await expect(profile.getByRole("alert")).toHaveText("잠시 후 다시 시도하세요");
  await expect(profile.getByLabel("표시 이름")).toHaveValue("김민지B");
  await profile.getByRole("button", { name: "저장" }).click();
  await expect(profile).toHaveCount(0);
  await page.getByRole("button", { name: "조직도" }).click();
  await expect(page.locator(`[data-panel="org"] [data-testid="org-person"][data-user-id="${ME}"]`)).toContainText(
    "김민지B",
  );

  const calls = (await requests(page, "api_call")).filter(
    (a) => a.method !== "GET" && String(a.path).startsWith("/users/@me/"),
  );
  expect(calls.map((a) => [a.method, a.path, a.body])).toEqual([
    ["PUT", "/users/@me/status", { emoji: "📅", text: "회의 중", expires_at: null }],
    ["PATCH", "/users/@me/profile", { display_name: "김민지B", phone: "02-123-4567" }],
    ["PATCH", "/users/@me/profile", { display_name: "김민지B", phone: "02-123-4567" }],
  ]);
});

test("the channel manager mutes only the selected channels not yet muted, one after another", async ({ open }) => {
  const start = asManager();
  const snapshot = structuredClone(start.afterSignIn![1]![1]) as {
    d: { channels: { name: string; membership: { muted: boolean } }[] };
  };
  snapshot.d.channels.find((c) => c.name === "개발")!.membership.muted = true;
  const page = await open({
    ...start,
    afterSignIn: [start.afterSignIn![0]!, ["gateway://event", snapshot]],
    routes: { [`PATCH /channels/${GEN}/members/@me`]: [{ answer: null }] },
  });
  await menu(page).click();
  await page.getByRole("menuitem", { name: "채널 일괄 관리" }).click();
  const dialog = page.getByRole("dialog", { name: "채널 일괄 관리" });
  await expect(dialog.getByRole("tab", { name: "참여 중인 채널 2" })).toBeVisible();
  await dialog.getByLabel("채널 분류").selectOption("muted");
  await expect(dialog.getByRole("checkbox", { name: "#개발" })).toBeVisible();
  await expect(dialog.getByRole("checkbox", { name: "#일반" })).toHaveCount(0);
  await dialog.getByLabel("채널 분류").selectOption("all");
  await dialog.getByRole("checkbox", { name: "검색 결과 전체 선택" }).check();
  await dialog.getByRole("button", { name: "1개 적용" }).click();
  await expect(dialog.getByRole("status")).toHaveText("1개 처리 완료");
  const patches = (await requests(page, "api_call")).filter((a) => a.method === "PATCH");
  expect(patches).toEqual([
    { method: "PATCH", path: `/channels/${GEN}/members/@me`, query: null, body: { muted: true } },
  ]);

  await dialog.getByRole("tab", { name: "자동 정리 설정" }).click();
  await dialog.getByLabel("장기 미사용").fill("30");
  await dialog.getByLabel("자동 보관").fill("30");
  await dialog.getByRole("button", { name: "저장" }).click();
  await expect(dialog.getByRole("status")).toHaveText("자동 보관 기간을 장기 미사용 기간보다 길게 설정해 주세요.");
  await dialog.getByLabel("자동 보관").fill("31");
  await dialog.getByRole("button", { name: "저장" }).click();
  await expect(dialog.getByRole("status")).toHaveText("자동 정리 설정을 저장했습니다.");
  const stored = await page.evaluate(() =>
    Object.keys(localStorage)
      .filter((k) => k.startsWith("qm.channelFolders.v1."))
      .map((k) => JSON.parse(localStorage.getItem(k)!)),
  );
  expect(stored.map((s) => s.rules)).toEqual([
    { enabled: true, threshold: 20, frequent: 10, inactive: 30, archive: 31 },
  ]);
});

test("a chosen photo is sent as a 320 × 320 JPEG under avatar", async ({ open }) => {
  const png = Buffer.from(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
    "base64",
  );
  const me = ((ready as any).d.members as any[]).find((m) => m.user.id === ME);
  const page = await open({ ...base, routes: { "PATCH /users/@me/profile": [{ answer: me }] } });
  await page.getByTestId("user-panel").click();
  await page.getByRole("menuitem", { name: "프로필 편집…" }).click();
  const profile = page.getByRole("dialog", { name: "프로필 편집" });
  await profile.getByLabel("사진 선택").setInputFiles({ name: "me.gif", mimeType: "image/gif", buffer: png });
  await expect(profile.getByRole("alert")).toHaveText("JPG, PNG 또는 WebP 사진을 선택해 주세요.");
  await expect(profile.getByLabel("프로필 사진 URL")).toBeVisible();
  await profile.getByLabel("사진 선택").setInputFiles({ name: "me.png", mimeType: "image/png", buffer: png });
  await expect(profile.getByTestId("photo-crop")).toBeVisible();
  // the address field goes while a photo is edited
  await expect(profile.getByLabel("프로필 사진 URL")).toHaveCount(0);
  await profile.getByRole("button", { name: "저장" }).click();
  await expect(profile).toHaveCount(0);
  const [patch] = (await requests(page, "api_call")).filter((a) => a.method === "PATCH");
  const avatar = (patch!.body as { avatar: string }).avatar;
  expect(Object.keys(patch!.body as object)).toEqual(["avatar"]);
  expect(avatar.startsWith("data:image/jpeg;base64,")).toBe(true);
  const size = await page.evaluate(
    (src) =>
      new Promise<number[]>((resolve) => {
        const img = new Image();
        img.onload = () => resolve([img.naturalWidth, img.naturalHeight]);
        img.src = src;
      }),
    avatar,
  );
  expect(size).toEqual([320, 320]);
});

test("the profile's time zone and photo address are sent when changed", async ({ open }) => {
  const me = ((ready as any).d.members as any[]).find((m) => m.user.id === ME);
  const page = await open({ ...base, routes: { "PATCH /users/@me/profile": [{ answer: me }] } });
  await page.getByTestId("user-panel").click();
  await page.getByRole("menuitem", { name: "프로필 편집…" }).click();
  const profile = page.getByRole("dialog", { name: "프로필 편집" });
  const zone = profile.getByLabel("시간대");
  const own = await zone.inputValue();
  expect(own).not.toBe("");
  const other = own === "Europe/Berlin" ? "Asia/Tokyo" : "Europe/Berlin";
  await zone.selectOption(other);
  await profile.getByLabel("프로필 사진 URL").fill(" https://photos.example/me.png ");
  await profile.getByRole("button", { name: "저장" }).click();
  await expect(profile).toHaveCount(0);
  const patches = (await requests(page, "api_call")).filter((a) => a.method === "PATCH");
  expect(patches.map((a) => a.body)).toEqual([{ timezone: other, avatar_url: "https://photos.example/me.png" }]);
});

test("privacy changes explain themselves first and a deleted channel leaves the sidebar", async ({ open }) => {
  const answer = {
    ...(cases("update_channel", "topic")[0]!.answer as object),
    id: GEN,
    name: "일반",
    is_private: true,
    my_permissions: ALL,
  };
  const page = await open({
    ...base,
    answers: { ...base.answers, update_channel: [{ answer }], delete_channel: cases("delete_channel", "delete") },
    // the deleted channel's place goes to the other one
    routes: membersOf("0190a1b2-1000-4000-8000-0000000000c2"),
  });
  await menu(page).click();
  await page.getByRole("menuitem", { name: "채널 설정…" }).click();
  const dialog = page.getByRole("dialog", { name: "#일반 설정" });
  await dialog.getByRole("button", { name: "비공개로 전환…" }).click();
  await expect(
    dialog.getByText("지금 참여 중인 구성원만 계속 볼 수 있고, 참여하지 않은 사람에게는 채널이 보이지 않게 됩니다."),
  ).toBeVisible();
  await dialog.getByRole("button", { name: "비공개로 전환", exact: true }).click();
  await expect(dialog.getByRole("heading", { name: "비공개 채널" })).toBeVisible();
  expect(await requests(page, "update_channel")).toEqual([{ channelId: GEN, req: { is_private: true } }]);

  await dialog.getByRole("button", { name: "채널 삭제" }).click();
  await expect(dialog.getByText("#일반 채널을 삭제할까요?")).toBeVisible();
  await dialog.getByRole("alertdialog").getByRole("button", { name: "채널 삭제" }).click();
  await expect(page.locator(`[data-testid="sidebar-item"][data-channel-id="${GEN}"]`)).toHaveCount(0);
  expect(await requests(page, "delete_channel")).toEqual([{ channelId: GEN }]);
});

test("a personal MCP key shows once with its address and command, and is found nowhere after the dialog closes", async ({
  open,
}) => {
  const KEY = "qmk_live_5f0c2a9e7b1d4c38a6e2f9b0d1c7e4a3";
  const other = {
    id: "0190a1b2-3000-4000-8000-000000000001",
    client: "mobile",
    integrations: true,
    admin: false,
    issued_at: "2026-05-02T01:00:00Z",
    last_used_at: null,
  };
  const page = await open({
    ...base,
    routes: {
      "GET /users/@me/mcp": [
        { answer: { current: null, others: [other] } },
        { answer: { current: { integrations: true, admin: true }, others: [other] } },
      ],
      "POST /users/@me/mcp": [{ answer: { token: KEY } }],
      [`DELETE /users/@me/mcp/${other.id}`]: [{ error: { message: "not found" } }],
    },
  });
  const logged: string[] = [];
  page.on("console", (m) => logged.push(m.text()));
  await page.getByTestId("user-panel").click();
  await page.getByRole("menuitem", { name: "개인 MCP 연결…" }).click();
  const dialog = page.getByRole("dialog", { name: "개인 MCP 연결" });
  await expect(dialog.getByRole("status")).toHaveText(
    "이 로그인에 발급된 키는 없습니다. 다른 로그인에서 발급한 키 1개는 아래에 있습니다.",
  );
  await expect(dialog.getByText("모바일 앱 · 채팅과 연동 관리")).toBeVisible();
  await expect(dialog.getByText("2026-05-02 발급 · 사용 기록 없음")).toBeVisible();
  const address = await dialog.getByLabel("원격 MCP 주소 (Streamable HTTP)").inputValue();
  expect(address).toMatch(/^https?:\/\/[^/].*[^/]\/mcp$/);

  // administration implies the integrations scope
  await dialog.getByLabel("워크스페이스 관리 허용 (연동 관리 포함)").check();
  await expect(dialog.getByLabel("웹훅·저장소 연동 관리 허용")).toBeChecked();
  await dialog.getByRole("button", { name: "이 로그인용 키 새로 발급" }).click();
  await expect(dialog.getByLabel("개인 MCP 키 · 이 창을 닫으면 키를 다시 볼 수 없습니다.")).toHaveValue(KEY);
  await expect(dialog.getByLabel("Claude Code에 바로 추가하는 명령 (키 포함)")).toHaveValue(
    `claude mcp add --transport http de-vidov ${address} --header "Authorization: Bearer ${KEY}"`,
  );
  await expect(dialog.getByRole("status")).toHaveText(
    "이 로그인의 키 · 워크스페이스 관리 포함. 재발급하면 기존 키는 즉시 해제됩니다.",
  );
  const posts = (await requests(page, "api_call")).filter((a) => a.method === "POST" && a.path === "/users/@me/mcp");
  expect(posts.map((a) => a.query)).toEqual([{ integrations: true, admin: true }]);

  await dialog.getByRole("button", { name: "닫기" }).click();
  await page.getByTestId("user-panel").click();
  await page.getByRole("menuitem", { name: "개인 MCP 연결…" }).click();
  await expect(dialog.getByRole("button", { name: "키 재발급" })).toBeVisible();
  await expect(dialog.getByTestId("mcp-key")).toHaveCount(0);
  const found = await page.evaluate((key) => {
    const stored = [localStorage, sessionStorage].flatMap((s) => Object.keys(s).map((k) => k + (s.getItem(k) ?? "")));
    return document.documentElement.outerHTML.includes(key) || stored.some((v) => v.includes(key));
  }, KEY);
  expect(found).toBe(false);
  expect(logged.filter((l) => l.includes(KEY))).toEqual([]);

  // discarding a key that another sign-in already replaced says so and reads the list again
  const gets = async () =>
    (await requests(page, "api_call")).filter((a) => a.method === "GET" && a.path === "/users/@me/mcp").length;
  const before = await gets();
  page.on("dialog", (d) => void d.accept());
  await dialog.getByRole("button", { name: "폐기" }).click();
  await expect(dialog.getByRole("alert")).toHaveText(
    "이미 폐기되었거나 다시 발급된 키입니다. 목록을 새로 불러왔습니다.",
  );
  await expect.poll(gets).toBe(before + 1);
});

test("admission is a moderators' tab of voice and text channels alike; a plain member is offered no settings", async ({
  open,
}) => {
  const VOICE = "0190a1b2-1000-4000-8000-0000000000e1";
  const admission = (id: string) => `/channels/${id}/voice/admission`;
  const settings = { enabled: false, exempt: [], mute_on_join: false, mic_approval: false };
  const loaded = { answer: { ...settings, waiting: [], mic_waiting: [] } };
  const saved = (id: string) => ({
    answer: { channel_id: id, owner_id: ME, moderators: [], blocks: [], voice_approval: true },
  });
  // the user owns the voice channel, which makes him its moderator; in 일반 he is a plain member
  const owned = structuredClone(ready) as unknown as { d: { channel_moderation: { owner_id: string | null }[] } };
  owned.d.channel_moderation[0]!.owner_id = ME;
  const page = await open({
    ...base,
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", owned],
    ],
    routes: {
      [`GET ${admission(VOICE)}`]: loaded,
      [`PUT ${admission(VOICE)}`]: saved(VOICE),
      [`GET ${admission(GEN)}`]: loaded,
      [`PUT ${admission(GEN)}`]: saved(GEN),
    },
  });
  const openSettings = async () => {
    await menu(page).click();
    await page.getByRole("menuitem", { name: "채널 설정…" }).click();
  };
  await menu(page).click();
  await expect(page.getByRole("menuitem", { name: "채널 탐색" })).toBeVisible();
  await expect(page.getByRole("menuitem", { name: "채널 설정…" })).toHaveCount(0);
  // the open menu covers its own button
  await menu(page).dispatchEvent("click");
  await expect(page.getByRole("menu")).toHaveCount(0);

  await page.locator(`[data-testid="sidebar-item"][data-channel-id="${VOICE}"]`).click();
  await openSettings();
  const dialog = page.getByRole("dialog", { name: "#회의실 설정" });
  await expect(dialog.getByRole("tab")).toHaveText(["일반", "입장 설정"]);
  await dialog.getByRole("tab", { name: "입장 설정" }).click();
  const tab = dialog.getByRole("tabpanel", { name: "입장 설정" });
  await tab.getByRole("checkbox", { name: /^음성·화상 채팅 입장 승인/ }).check();
  await expect(tab).toContainText("승인 없이 입장할 사람 · 0명");
  await tab.getByRole("checkbox", { name: /^마이크 켜기 전 관리자 승인 필요/ }).check();
  await tab.getByRole("button", { name: "저장" }).click();
  await expect(dialog.getByRole("tab", { name: "일반" })).toHaveAttribute("aria-selected", "true");
  await dialog.getByRole("button", { name: "닫기" }).click();

  // made the owner of 일반 as well, the text channel's settings carry the same admission tab
  await emit(page, "gateway://event", {
    t: "channel_moderation",
    d: { channel_id: GEN, owner_id: ME, moderators: [], blocks: [] },
  });
  await page.locator(`[data-testid="sidebar-item"][data-channel-id="${GEN}"]`).click();
  await openSettings();
  const text = page.getByRole("dialog", { name: "#일반 설정" });
  await expect(text.getByRole("tab")).toHaveText(["일반", "입장 설정", "연동"]);
  await text.getByRole("tab", { name: "입장 설정" }).click();
  await text.getByRole("checkbox", { name: /^입장 시 마이크 자동 음소거/ }).check();
  await text.getByRole("button", { name: "저장" }).click();
  await expect(text.getByRole("tab", { name: "일반" })).toHaveAttribute("aria-selected", "true");

  const puts = (await requests(page, "api_call")).filter((a) => a.method === "PUT");
  expect(puts.map((a) => [a.path, a.body])).toEqual([
    [admission(VOICE), { ...settings, enabled: true, mic_approval: true }],
    [admission(GEN), { ...settings, mute_on_join: true }],
  ]);
});

test("a channel manager sees every tab, and a refused deletion keeps the channel with its reason", async ({ open }) => {
  const page = await open({
    ...base,
    answers: {
      ...base.answers,
      list_webhooks: [{ answer: [] }],
      delete_channel: [{ error: { code: "forbidden", message: "missing permission: MANAGE_CHANNELS" } }],
    },
  });
  await menu(page).click();
  await page.getByRole("menuitem", { name: "채널 설정…" }).click();
  const dialog = page.getByRole("dialog", { name: "#일반 설정" });
  await expect(dialog.getByRole("tab")).toHaveText(["일반", "입장 설정", "권한", "연동", "웹훅"]);

  await dialog.getByRole("button", { name: "채널 삭제" }).click();
  await dialog.getByRole("alertdialog").getByRole("button", { name: "채널 삭제" }).click();
  await expect(dialog.getByRole("alert")).toHaveText("채널이 없거나 삭제 권한이 없습니다.");
  expect(await requests(page, "delete_channel")).toEqual([{ channelId: GEN }]);
  await expect(page.locator(`[data-testid="sidebar-item"][data-channel-id="${GEN}"]`)).toHaveCount(1);
});
