// The administration requests: each sends what the contract's example sends, reads its example
// answer, and refuses an answer of the wrong shape with the error for a reply it cannot read.
import { beforeEach, describe, expect, it } from "vitest";
import { contractTable, type ReadCase } from "./contractTable";
import { installFake, type FakeTransport } from "./fake";
import { commandCase } from "./fixtures";
import { queryClient } from "../../src/data/query";
import * as admin from "../../src/data/admin";
import { flag } from "../../src/model/permissions";
import { initialWorkspace, workspace } from "../../src/store/workspace";

const APP = "0190a1b2-0000-4000-8000-0000000000b1";
const GROUP = "0190a1b2-6000-4000-8000-000000000001";
const REPORT = "0190a1b2-4400-4000-8000-000000000001";
const SCM = "0190a1b2-4300-4000-8000-000000000001";
const UNIT = "0190a1b2-7000-4000-8000-000000000002";
const PARENT = "0190a1b2-7000-4000-8000-000000000001";
const ME = "0190a1b2-0000-4000-8000-000000000001";
const JUNHO = "0190a1b2-0000-4000-8000-000000000002";
const CHANNEL = "0190a1b2-1000-4000-8000-0000000000c1";
const PRIVATE = "0190a1b2-1000-4000-8000-0000000000c2";
const COMMANDS = [
  {
    name: "deploy",
    description: "배포를 시작합니다",
    usage_hint: null,
    options: [
      { type: "string", name: "env", description: "환경", required: true, choices: [{ name: "운영", value: "prod" }] },
    ],
    channel_ids: [CHANNEL],
  },
];

/** Saves the platform group (a new one without an id) and gives what the workspace then holds of it. */
async function savedGroup(groupId: string | null, members: string[]) {
  await admin.saveGroup(groupId, {
    handle: "platform",
    name: "플랫폼팀",
    description: "플랫폼 개발",
    member_ids: members,
  });
  return workspace.get().groups[GROUP];
}

const READS: ReadCase[] = [
  {
    fixture: "employment list",
    run: () => admin.fetchEmployment(),
    reads: [
      { id: ME, hire_date: "2021-03-02", resignation_date: null, is_disabled: false },
      { id: JUNHO, hire_date: null },
    ],
    damage: (a) => [{ ...a[0], is_disabled: "no" }],
  },
  {
    fixture: "relay settings",
    run: () => admin.fetchRelay(),
    reads: { mode: "auto", max_file_mb: 2048, max_concurrent: 50, usage: { active: 0, transfers: 0, bytes: 0 } },
    damage: (a) => ({ ...a, max_concurrent: "50" }),
  },
  {
    fixture: "relay settings change",
    run: () => admin.saveRelay({ mode: "always", max_file_mb: 2048, max_concurrent: 20, max_rate_mbps: 0 }),
    reads: { mode: "always", max_concurrent: 20 },
    damage: (a) => ({ ...a, usage: { active: "0" } }),
  },
  {
    fixture: "repository server requests",
    run: () => admin.fetchScmRequests(),
    reads: [{ id: SCM, status: "pending", provider: "gitlab", channel_name: "일반", reviewer_name: null }],
    damage: (a) => [{ ...a[0], origin: 443 }],
  },
  {
    fixture: "message reports open",
    run: () => admin.fetchReports(false, null),
    reads: [{ id: REPORT, reason: "spam", details: "같은 홍보 글이 반복해서 올라옵니다." }],
    damage: (a) => ({ items: [{ ...a.items[0], details: { text: "x" } }] }),
  },
  {
    fixture: "message reports closed page",
    run: () => admin.fetchReports(true, REPORT),
    reads: [],
    damage: () => ({ items: {} }),
  },
  {
    fixture: "apps",
    run: () => admin.fetchApps(),
    reads: [{ id: APP, name: "배포 알림", requested_permissions: 2048n, granted_permissions: 2048n, intents: 0 }],
    damage: (a) => [{ ...a[0], pending_request: "no" }],
  },
  {
    // a colleague's app, as a manager sees it
    fixture: "app directory",
    run: () => admin.fetchApps(),
    reads: [
      {
        username: "build-bot",
        owner_name: "박준호",
        requested_permissions: flag("SEND_MESSAGES"),
        intents: 0,
        private_channels: [],
      },
    ],
    damage: (a) => [{ ...a[0], granted_permissions: { SEND_MESSAGES: true } }],
  },
  {
    fixture: "app created",
    run: async () => ({ token: await admin.createApp({ name: "회의록", username: "minutes", description: null }) }),
    reads: { token: "qm_bot_5f1c0e9a" },
    damage: (a) => ({ ...a, token: 5 }),
  },
  {
    fixture: "app token",
    run: async () => ({ token: await admin.renewAppToken(APP) }),
    reads: { token: "qm_bot_9a7d2c41" },
    damage: () => ({ token: ["qm_bot_9a7d2c41"] }),
  },
  {
    fixture: "bot app settings",
    run: () => admin.fetchBotApp(APP),
    reads: {
      has_secret: true,
      commands: [
        {
          name: "deploy",
          usage_hint: "",
          options: [{ name: "env", required: true, choices: [{ name: "운영", value: "prod" }], options: [] }],
          channel_ids: [CHANNEL],
        },
      ],
    },
    damage: (a) => ({
      ...a,
      commands: [{ ...a.commands[0], options: [{ ...a.commands[0].options[0], required: "yes" }] }],
    }),
  },
  {
    fixture: "bot app secret",
    run: async () => ({ secret: await admin.renewBotSecret(APP) }),
    reads: { secret: "whsec_3b1f8e" },
    damage: () => ({ secret: 1 }),
  },
  {
    fixture: "group created",
    run: () => savedGroup(null, [ME, JUNHO]),
    reads: { handle: "platform", member_ids: [ME, JUNHO] },
    damage: (a) => ({ ...a, member_ids: ME }),
  },
  {
    fixture: "group changed",
    run: () => savedGroup(GROUP, [ME]),
    reads: { member_ids: [ME] },
    damage: (a) => ({ ...a, id: null }),
  },
];

/** Changes whose answer the screen does not read: only what they send is checked. */
const CHANGES: [string, () => Promise<unknown>][] = [
  [
    "bulk employment change",
    () => admin.changeEmploymentInBulk(commandCase("api_call", "bulk employment change").args!.body as object[]),
  ],
  [
    "employment change",
    () =>
      admin.changeEmployment(JUNHO, {
        previous: { id: JUNHO, hire_date: "2024-06-03", resignation_date: null, is_disabled: false },
        next: { id: JUNHO, hire_date: "2024-06-03", resignation_date: "2026-12-31", is_disabled: true },
        rehire: false,
      }),
  ],
  ["repository server approved", () => admin.decideScmRequest(SCM, { action: "approve", private_ip: "10.0.3.15" })],
  ["repository server rejected", () => admin.decideScmRequest(SCM, { action: "reject", reason: "외부 서버입니다" })],
  ["message report decision", () => admin.decideReport(REPORT, "resolved")],
  [
    "app changed",
    () =>
      admin.changeApp(APP, {
        name: "배포 알림",
        description: "배포 결과를 알립니다.",
        requested_permissions: 6144,
        intents: 0,
      }),
  ],
  ["app install request", () => admin.requestInstall(APP)],
  ["app review", () => admin.reviewApp(APP, { approve: true, permissions: 6144, note: null })],
  ["app uninstalled", () => admin.uninstallApp(APP)],
  ["app deleted", () => admin.deleteApp(APP)],
  ["app private channel added", () => admin.addAppChannel(APP, PRIVATE)],
  ["app private channel removed", () => admin.removeAppChannel(APP, PRIVATE)],
  [
    "bot app settings change",
    () => admin.saveBotApp(APP, { interaction_url: "https://deploy.example.com/interactions", commands: COMMANDS }),
  ],
  ["org unit created", () => admin.createUnit("품질팀", PARENT)],
  ["org unit renamed", () => admin.changeUnit(UNIT, { name: "품질보증팀" })],
  ["org unit leader", () => admin.changeUnit(UNIT, { leader_id: JUNHO })],
  ["org unit moved", () => admin.changeUnit(UNIT, { parent_id: null, position: 1 })],
  ["org unit deleted", () => admin.deleteUnit(UNIT)],
  ["org members placed", () => admin.placeMembers([JUNHO], UNIT)],
  ["group deleted", () => admin.deleteGroup(GROUP)],
];

contractTable(
  "administration",
  READS,
  CHANGES.map(([fixture, run]) => ({ fixture, run })),
);

describe("the administration's groups", () => {
  let fake: FakeTransport;
  beforeEach(() => {
    fake = installFake();
    queryClient.clear();
    workspace.replace(initialWorkspace());
  });

  it("hold a saved group in the workspace and leave it out once it is deleted", async () => {
    fake.fixture("api_call", commandCase("api_call", "group created"), commandCase("api_call", "group deleted"));
    await admin.saveGroup(null, {
      handle: "platform",
      name: "플랫폼팀",
      description: "플랫폼 개발",
      member_ids: [ME, JUNHO],
    });
    expect(workspace.get().groups[GROUP]).toMatchObject({ name: "플랫폼팀" });
    await admin.deleteGroup(GROUP);
    expect(workspace.get().groups[GROUP]).toBeUndefined();
  });
});
