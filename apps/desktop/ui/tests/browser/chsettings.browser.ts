// The channel settings' integration and outgoing-webhook tabs, in the browser.
import type { Page } from "@playwright/test";
import { answeredAs, asManager, cases, emit, expect, ready, requests, test } from "./fixtures";

const GEN = "0190a1b2-1000-4000-8000-0000000000c1";
const HOOK = "0190a1b2-5000-4000-8000-0000000000e1";
const OLD = "0190a1b2-5000-4000-8000-0000000000e2";
const SECRET = "whsec_7f3a9c1e5b2d8046";
const ME = "0190a1b2-0000-4000-8000-000000000001";

const base = asManager({ inChannels: true });

async function openSettings(page: Page) {
  await page.locator('[data-testid="section-menu"][data-section="channels"]').click();
  await page.getByRole("menuitem", { name: "채널 설정…" }).click();
}

/** Whether a text appears in the page, either storage, or anything written to the console. */
async function leaked(page: Page, logged: string[], text: string): Promise<boolean> {
  const inPage = await page.evaluate((t) => {
    const stored = [localStorage, sessionStorage].flatMap((s) => Object.keys(s).map((k) => k + (s.getItem(k) ?? "")));
    return document.documentElement.outerHTML.includes(t) || stored.some((v) => v.includes(t));
  }, text);
  return inPage || logged.some((l) => l.includes(text));
}

test("an outgoing webhook needs an https address and consent, shows its signing key once, tests and deletes", async ({
  open,
}) => {
  const root = `/channels/${GEN}/outgoing-webhooks`;
  const page = await open({
    ...base,
    answers: { ...base.answers, list_webhooks: [{ answer: [] }] },
    routes: {
      [`GET ${root}`]: {
        answer: [
          {
            id: OLD,
            name: "배치",
            url: "https://batch.example.com/in?k=1",
            created_at: "2026-12-01T09:00:00Z",
            last_sent_at: "2026-12-30T10:15:00Z",
            last_result: "200",
          },
        ],
      },
      [`POST ${root}`]: {
        answer: {
          id: HOOK,
          name: "문의",
          url: "https://hooks.example.com/qm",
          created_at: "2026-12-31T08:00:00Z",
          secret: SECRET,
        },
      },
      [`POST ${root}/${HOOK}/test`]: { answer: { result: "200 OK" } },
      [`DELETE ${root}/${OLD}`]: { answer: null },
    },
  });
  const logged: string[] = [];
  page.on("console", (m) => logged.push(m.text()));
  await openSettings(page);
  await page.getByRole("dialog").getByRole("tab", { name: "웹훅" }).click();
  const out = page.getByRole("region", { name: "대화 보내기" });
  const old = out.getByRole("listitem", { name: "배치" });
  await expect(old).toContainText("https://batch.example.com · 2026-12-01 등록");
  await expect(old).toContainText("최근 전송 · 2026-12-30 10:15 · 200");

  const start = out.getByRole("button", { name: "자동 전송 시작" });
  await out.getByLabel("웹훅 이름").fill("문의");
  await out.getByLabel("받을 서버의 HTTPS 주소").fill("http://hooks.example.com/qm");
  await out.getByRole("checkbox").check();
  await expect(start).toBeDisabled();
  // a new address clears the consent given for the old one
  await out.getByLabel("받을 서버의 HTTPS 주소").fill("https://hooks.example.com/qm");
  await expect(out.getByRole("checkbox")).not.toBeChecked();
  await expect(start).toBeDisabled();
  await out.getByRole("checkbox").check();
  await start.click();
  await expect(out.getByText("요청 검증용 서명 키입니다. 지금만 표시되니 안전한 곳에 보관하세요.")).toBeVisible();
  await expect(out.getByRole("textbox", { name: "서명 키" })).toHaveValue(SECRET);
  const fresh = out.getByRole("listitem", { name: "문의" });
  await expect(fresh).toContainText("아직 전송 기록이 없습니다.");

  await fresh.getByRole("button", { name: "테스트 전송" }).click();
  await expect(fresh.getByRole("status")).toHaveText("테스트 200 OK");
  await old.getByRole("button", { name: "삭제" }).click();
  await old.getByRole("button", { name: "전송 중단 및 삭제" }).click();
  await expect(old).toHaveCount(0);

  const calls = (await requests(page, "api_call")).filter((a) => String(a.path).startsWith(root));
  expect(calls.map((a) => [a.method, a.path, a.body])).toEqual([
    ["GET", root, null],
    ["POST", root, { name: "문의", url: "https://hooks.example.com/qm" }],
    ["POST", `${root}/${HOOK}/test`, null],
    ["DELETE", `${root}/${OLD}`, null],
  ]);

  await page.getByRole("dialog").getByRole("button", { name: "닫기" }).click();
  await openSettings(page);
  await page.getByRole("dialog").getByRole("tab", { name: "웹훅" }).click();
  await expect(page.getByRole("region", { name: "대화 보내기" }).getByRole("listitem").first()).toBeVisible();
  expect(await leaked(page, logged, SECRET)).toBe(false);
});

test("a repository connection is approved first, its token typed hidden and sent once, never kept", async ({
  open,
}) => {
  const root = `/channels/${GEN}/integrations`;
  const TOKEN = "glpat-Zx81kQ0wLmN3";
  const gitlab = {
    id: OLD,
    provider: "gitlab",
    base_url: "https://gitlab.example.com",
    account: "minji",
    created_at: "2026-11-02T09:00:00Z",
  };
  const record = {
    connections: [gitlab],
    subscriptions: [{ id: HOOK, connection_id: OLD, path: "dev/app", events: ["push"], filter: "" }],
    svn_poll_seconds: 300,
    hook_base_url: "http://127.0.0.1:8080",
  };
  const page = await open({
    ...base,
    routes: {
      [`GET ${root}`]: { answer: record },
      [`POST ${root}/server`]: [
        { answer: { status: "none", reason: "" } },
        { answer: { status: "approved", reason: "" } },
      ],
      [`POST ${root}/server-requests`]: { answer: { status: "pending", reason: "" } },
      [`POST ${root}/connections`]: { answer: { id: HOOK } },
      ...answeredAs("repository subscription ended", `${root}/subscriptions/${HOOK}`),
    },
  });
  const logged: string[] = [];
  page.on("console", (m) => logged.push(m.text()));
  await openSettings(page);
  await page.getByRole("dialog").getByRole("tab", { name: "연동" }).click();
  const tab = page.getByRole("tabpanel", { name: "연동" });
  await expect(tab).toContainText("SVN은 5분마다 새 리비전을 확인합니다.");
  await expect(tab.getByRole("alert")).toContainText("http://127.0.0.1:8080");
  await expect(tab.getByRole("listitem").first()).toContainText("minji · 2026-11-02 연결");

  await tab.getByRole("radio", { name: "GitHub" }).check();
  const connect = tab.getByRole("region", { name: "GitHub 계정 연결" });
  await connect.getByLabel("주소").fill("https://github.example.com");
  await expect(connect.getByTestId("scm-approval").getByRole("status")).toHaveText(
    "처음 연결하는 서버는 관리자 승인이 필요합니다.",
  );
  await connect.getByRole("button", { name: "관리자 승인 요청" }).click();
  await expect(connect.getByTestId("scm-approval").getByRole("status")).toHaveText(
    "관리자 승인 대기 중입니다. 처리되면 이 화면에 반영됩니다.",
  );
  await connect.getByRole("button", { name: "상태 새로고침" }).click();
  await expect(connect.getByTestId("scm-approval").getByRole("status")).toHaveText("연결할 수 있는 서버입니다.");
  const token = connect.getByLabel("액세스 토큰");
  await expect(token).toHaveAttribute("type", "password");
  await token.fill(TOKEN);
  await connect.getByRole("button", { name: "연결", exact: true }).click();
  await expect(token).toHaveValue("");

  const calls = (await requests(page, "api_call")).filter((a) => String(a.path).startsWith(root));
  expect(calls.map((a) => [a.method, a.path, a.body])).toEqual([
    ["GET", root, null],
    ["POST", `${root}/server`, { provider: "github", base_url: "https://github.example.com" }],
    ["POST", `${root}/server-requests`, { provider: "github", base_url: "https://github.example.com" }],
    ["POST", `${root}/server`, { provider: "github", base_url: "https://github.example.com" }],
    [
      "POST",
      `${root}/connections`,
      {
        provider: "github",
        base_url: "https://github.example.com",
        token: TOKEN,
        username: null,
        password: null,
        revision_url: null,
      },
    ],
    ["GET", root, null],
  ]);
  expect(await leaked(page, logged, TOKEN)).toBe(false);

  await tab.getByRole("listitem").first().getByRole("button", { name: "연결 삭제" }).click();
  await expect(tab.getByRole("alertdialog")).toContainText("구독 1개도 끝납니다. 삭제?");

  const sub = tab.getByRole("listitem").filter({ hasText: "dev/app · 푸시" });
  await sub.getByRole("button", { name: "구독 끝내기" }).click();
  await expect
    .poll(async () => (await requests(page, "api_call")).filter((a) => a.method === "DELETE").map((a) => a.path))
    .toEqual([`${root}/subscriptions/${HOOK}`]);
});

test("a member gets an overwrite of their own, and a channel that differs from its category can be synced", async ({
  open,
}) => {
  const CAT = "0190a1b2-6000-4000-8000-0000000000f1";
  const ROLE = "0190a1b2-2000-4000-8000-000000000001";
  const PARK = "0190a1b2-0000-4000-8000-000000000002";
  const event = structuredClone(base.afterSignIn![1]![1]) as {
    d: { channels: { id: string; category_id?: string }[] };
  };
  event.d.channels.find((c) => c.id === GEN)!.category_id = CAT;
  const page = await open({
    ...base,
    afterSignIn: [base.afterSignIn![0]!, ["gateway://event", event]],
    answers: {
      ...base.answers,
      list_overwrites: [{ answer: [] }],
      set_overwrite: [{ answer: null }],
      update_channel: [{ answer: { ...event.d.channels.find((c) => c.id === GEN)! } }],
    },
    routes: {
      [`GET /categories/${CAT}/overwrites`]: { answer: [{ kind: "role", target_id: ROLE, allow: 0, deny: 1024 }] },
    },
  });
  await openSettings(page);
  await page.getByRole("dialog").getByRole("tab", { name: "권한" }).click();
  const tab = page.getByRole("tabpanel", { name: "권한" });
  await tab.getByLabel("대상").selectOption({ label: "박준호" });
  await page.getByRole("radiogroup", { name: "반응 추가" }).getByRole("radio", { name: "허용" }).check();
  await tab.getByRole("button", { name: "저장" }).click();
  await expect(tab.getByRole("status")).toHaveText("저장했습니다");
  expect(await requests(page, "set_overwrite")).toEqual([
    { channelId: GEN, kind: "user", targetId: PARK, allow: 16384, deny: 0 },
  ]);

  await tab.getByRole("button", { name: "카테고리 권한으로 맞추기" }).click();
  await expect(tab.getByRole("button", { name: "카테고리 권한으로 맞추기" })).toHaveCount(0);
  expect(await requests(page, "update_channel")).toEqual([{ channelId: GEN, req: { sync_permissions: true } }]);
});

/** The api_call fixture cases of these names, each as the route that answers it. */
function routed(...names: string[]) {
  const found = cases("api_call", ...names);
  return {
    args: found.map((c) => c.args),
    routes: Object.fromEntries(found.map((c) => [`${String(c.args!.method)} ${String(c.args!.path)}`, c])),
  };
}

test("subscriptions are added, changed and checked, sending only what changed", async ({ open }) => {
  const root = `/channels/${GEN}/integrations`;
  const fx = routed(
    "repository integrations",
    "repository subscription",
    "repository subscription change",
    "svn check now",
  );
  // the first subscription is refused: the form keeps what was typed for the second try
  const add = `POST ${root}/subscriptions`;
  const refused = { message: "프로젝트를 찾을 수 없습니다" };
  const page = await open({ ...base, routes: { ...fx.routes, [add]: [{ error: refused }, fx.routes[add]!] } });
  await openSettings(page);
  await page.getByRole("dialog").getByRole("tab", { name: "연동" }).click();
  const tab = page.getByRole("tabpanel", { name: "연동" });
  const gitlab = tab.getByRole("listitem", { name: "GitLab https://gitlab.example.com" });
  const svn = tab.getByRole("listitem", { name: "SVN https://svn.example.com/repos/erp" });
  const app = gitlab.getByRole("listitem", { name: "dev/app · 푸시, MR, 파이프라인 실패·복구 · 브랜치 main" });
  const trunk = svn.getByRole("listitem", { name: "/ (저장소 전체) · 새 리비전 · 경로 /trunk/*" });
  await expect(app.getByTestId("subscription-state")).toHaveText("마지막 소식 2026-12-30 14:20");
  await expect(trunk.getByTestId("subscription-state")).toHaveText("r1204까지 확인 · 2026-12-31 08:55");
  await expect(app.getByRole("button", { name: "지금 확인" })).toHaveCount(0);

  // SVN watches a path of the repository, the whole of it when left empty
  await svn.getByRole("button", { name: "감시 추가" }).click();
  const watch = svn.getByRole("form", { name: "감시 시작" });
  await expect(watch.getByLabel("경로", { exact: true })).toHaveAttribute("placeholder", "/trunk — 비우면 저장소 전체");
  await expect(watch.getByLabel("경로 필터 (선택)")).toBeVisible();
  await expect(watch.getByRole("checkbox")).toHaveCount(1);
  await expect(watch.getByRole("button", { name: "감시 시작" })).toBeEnabled();
  await watch.getByRole("button", { name: "취소" }).click();

  await gitlab.getByRole("button", { name: "프로젝트 구독" }).click();
  const form = gitlab.getByRole("form", { name: "구독" });
  await expect(form.getByRole("checkbox", { name: "댓글" })).not.toBeChecked();
  for (const name of ["푸시", "MR", "파이프라인 실패·복구", "태그", "이슈"])
    await expect(form.getByRole("checkbox", { name })).toBeChecked();
  const subscribe = form.getByRole("button", { name: "구독", exact: true });
  await expect(subscribe).toBeDisabled();
  await form.getByLabel("프로젝트").fill("dev/web");
  await form.getByLabel("브랜치 (선택)").fill("  ");
  await subscribe.click();
  await expect(form.getByRole("alert")).toHaveText(refused.message);
  await expect(form.getByLabel("프로젝트")).toHaveValue("dev/web");
  await subscribe.click();
  const web = gitlab.getByRole("listitem", { name: "dev/web · 푸시, MR, 파이프라인 실패·복구, 태그, 이슈" });
  await expect(web.getByTestId("subscription-state")).toHaveText("아직 받은 소식이 없습니다");
  await expect(form).toHaveCount(0);

  await app.getByRole("button", { name: "설정" }).click();
  const edit = app.getByRole("form", { name: "저장" });
  const save = edit.getByRole("button", { name: "저장" });
  await expect(edit.getByLabel("브랜치 (선택)")).toHaveValue("main");
  await expect(save).toBeDisabled();
  await edit.getByRole("checkbox", { name: "댓글" }).check();
  await edit.getByLabel("브랜치 (선택)").fill("");
  await save.click();
  await expect(
    gitlab.getByRole("listitem", { name: "dev/app · 푸시, MR, 파이프라인 실패·복구, 댓글", exact: true }),
  ).toBeVisible();

  await trunk.getByRole("button", { name: "지금 확인" }).click();
  await expect(trunk.getByTestId("subscription-state")).toHaveText("r1207까지 확인 · 2026-12-31 09:02");

  const calls = (await requests(page, "api_call")).filter((a) => String(a.path).startsWith(root));
  expect(calls).toEqual([fx.args[0], fx.args[1], ...fx.args.slice(1)]);
});

test("an incoming webhook's address is issued by its creator, shown once and found nowhere after", async ({ open }) => {
  const fx = routed("webhook address issued");
  const issued = cases("api_call", "webhook address issued")[0]!.answer as { url: string };
  const page = await open({
    ...base,
    answers: {
      ...base.answers,
      list_webhooks: cases("list_webhooks", "an address waiting to be issued"),
      delete_webhook: [{ answer: null }],
    },
    routes: fx.routes,
  });
  const logged: string[] = [];
  page.on("console", (m) => logged.push(m.text()));
  await openSettings(page);
  await page.getByRole("dialog").getByRole("tab", { name: "웹훅" }).click();
  const incoming = page.getByRole("region", { name: "메시지 받기" });
  await expect(incoming.getByText(/^외부 시스템/)).toHaveText(
    "외부 시스템(관리 서버, GitLab, Jenkins, 모니터링)이 이 채널에 메시지를 보낼 수 있는 URL입니다. Slack·Discord 형식과 GitLab webhook을 자동으로 인식합니다. GitLab·GitHub·SVN 프로젝트 소식은 '연동' 탭에서 더 쉽게 받을 수 있습니다.",
  );
  const mine = incoming.getByRole("listitem", { name: "배치서버" });
  const theirs = incoming.getByRole("listitem", { name: "모니터링" });
  await expect(mine).toContainText("2026-12-20 생성 · URL 발급 대기");
  await expect(theirs).toContainText("2026-12-21 생성 · URL 발급 대기");
  // only the one who created a webhook may have its address issued
  await expect(theirs.getByRole("button", { name: "URL 발급" })).toHaveCount(0);
  await expect(
    incoming.getByRole("listitem", { name: "관리 서버" }).getByRole("button", { name: "URL 발급" }),
  ).toHaveCount(0);

  await mine.getByRole("button", { name: "URL 발급" }).click();
  const shown = incoming.getByTestId("webhook-secret");
  await expect(shown).toContainText("'배치서버' URL — 지금만 표시됩니다. 안전한 곳에 보관하세요.");
  await expect(shown.getByRole("textbox", { name: "배치서버" })).toHaveValue(issued.url);
  await expect(shown.locator("pre")).toContainText(`'${issued.url}'`);
  await expect(mine).not.toContainText("URL 발급 대기");
  await expect(mine.getByRole("button", { name: "URL 발급" })).toHaveCount(0);
  expect((await requests(page, "api_call")).filter((a) => String(a.path).includes("/webhooks/"))).toEqual(fx.args);

  await theirs.getByRole("button", { name: "삭제" }).click();
  await expect(theirs).toHaveCount(0);
  expect(await requests(page, "delete_webhook")).toEqual([{ webhookId: "0190a1b2-3000-4000-8000-000000000003" }]);

  await page.getByRole("dialog").getByRole("button", { name: "닫기" }).click();
  await openSettings(page);
  await page.getByRole("dialog").getByRole("tab", { name: "웹훅" }).click();
  await expect(page.getByRole("region", { name: "메시지 받기" }).getByRole("listitem").first()).toBeVisible();
  expect(await leaked(page, logged, issued.url)).toBe(false);
});

test("a webhook created after the list failed to load is listed once the list is read again", async ({ open }) => {
  const created = cases("create_webhook", "create")[0]!.answer as { url: string; name: string };
  const page = await open({
    ...base,
    answers: {
      ...base.answers,
      list_webhooks: [
        { error: { code: "network", message: "서버에 연결할 수 없습니다" } },
        { answer: [{ ...created, url: null }] },
      ],
      create_webhook: cases("create_webhook", "create"),
    },
  });
  await openSettings(page);
  await page.getByRole("dialog").getByRole("tab", { name: "웹훅" }).click();
  const incoming = page.getByRole("region", { name: "메시지 받기" });
  await expect(incoming.getByRole("status")).toContainText("서버에 연결할 수 없습니다");
  await expect(incoming.getByRole("listitem")).toHaveCount(0);

  await incoming.getByRole("textbox", { name: "웹훅 이름" }).fill(created.name);
  await incoming.getByRole("button", { name: "웹훅 만들기" }).click();
  await expect(incoming.getByTestId("webhook-secret").getByRole("textbox")).toHaveValue(created.url);
  await expect(incoming.getByRole("listitem", { name: created.name })).toContainText("2026-06-01 생성");
  await expect(incoming.getByRole("status")).toHaveCount(0);
  expect(await requests(page, "list_webhooks")).toHaveLength(2);
});

test("the 웹훅 tab needs webhook management, in the workspace or in the channel itself", async ({ open }) => {
  // a moderator of the channel without the right in the workspace, whose channel grants it later
  // and then takes it back
  const moderated = structuredClone(ready) as unknown as { d: { channel_moderation: unknown[] } };
  moderated.d.channel_moderation.push({ channel_id: GEN, owner_id: null, moderators: [ME], blocks: [] });
  const page = await open({
    answers: { restore_session: cases("restore_session", "stored session"), list_webhooks: [{ answer: [] }] },
    defaults: { list_messages: { ok: [] } },
    afterSignIn: [
      ["gateway://status", "connected"],
      ["gateway://event", moderated],
    ],
  });
  const general = (ready as unknown as { d: { channels: { id: string; my_permissions: number }[] } }).d.channels.find(
    (c) => c.id === GEN,
  )!;
  const upsert = (my_permissions: number) =>
    emit(page, "gateway://event", { t: "channel_upsert", d: { ...general, my_permissions } });
  await openSettings(page);
  const dialog = page.getByRole("dialog");
  await expect(dialog.getByRole("tab")).toHaveText(["일반", "입장 설정", "연동"]);

  await upsert(general.my_permissions | 16);
  await expect(dialog.getByRole("tab")).toHaveText(["일반", "입장 설정", "연동", "웹훅"]);
  await dialog.getByRole("tab", { name: "웹훅" }).click();
  await expect(page.getByRole("region", { name: "메시지 받기" })).toContainText("아직 웹훅이 없습니다");

  await upsert(general.my_permissions);
  await expect(dialog.getByRole("tab")).toHaveText(["일반", "입장 설정", "연동"]);
  await expect(page.getByRole("tabpanel", { name: "일반" })).toBeVisible();
  await expect(page.getByRole("region", { name: "메시지 받기" })).toHaveCount(0);
});
