// The channel requests: the sidebar's sections and categories, a category's and a channel's
// overwrites, and the settings tabs' repository news and webhooks.
import { contractFamilies } from "./contractTable";
import * as channels from "../../src/data/channels";
import * as links from "../../src/data/integrations";

const CHANNEL = "0190a1b2-1000-4000-8000-0000000000c1";
const CATEGORY = "0190a1b2-e000-4000-8000-000000000001";
const SUBSCRIPTION = "0190a1b2-5200-4000-8000-000000000002";
const WEBHOOK = "0190a1b2-3000-4000-8000-000000000002";
const HOOK = "0190a1b2-3100-4000-8000-000000000001";

contractFamilies({
  sidebar: [
    {
      fixture: "section created",
      run: () => channels.postSection("읽을거리"),
      reads: { id: "0190a1b2-8000-4000-8000-000000000002", name: "읽을거리", position: 1 },
      damage: (a) => ({ ...a, id: 2 }),
    },
    {
      fixture: "category created",
      run: () => channels.postCategory("프로젝트"),
      reads: { name: "프로젝트", position: 0 },
      damage: (a) => ({ ...a, name: null }),
    },
    {
      fixture: "category overwrites",
      run: () => channels.fetchCategoryOverwrites(CATEGORY),
      reads: [{ kind: "role", allow: 0, deny: 2048 }],
      damage: (a) => [{ ...a[0], kind: "group" }],
    },
    {
      fixture: "list",
      command: "list_overwrites",
      run: () => channels.fetchChannelOverwrites(CHANNEL),
      reads: [{ kind: "role", allow: 2048, deny: 16384 }],
      damage: (a) => [{ ...a[0], target_id: null }],
    },
  ],
  "channel settings": [
    {
      fixture: "repository integrations",
      run: () => links.fetchIntegrations(CHANNEL),
      reads: { connections: [{ provider: "gitlab" }, { provider: "svn", account: "build" }] },
      damage: (a) => ({ ...a, connections: a.connections[0] }),
    },
    {
      fixture: "repository subscription",
      run: () =>
        links.subscribe(CHANNEL, {
          connection_id: "0190a1b2-5100-4000-8000-000000000001",
          path: "dev/web",
          events: ["push", "merge_request", "pipeline", "tag", "issue"],
          filter: null,
        }),
      reads: { path: "dev/web" },
      damage: () => ["dev/web"],
    },
    {
      fixture: "svn check now",
      run: () => links.checkSubscription(CHANNEL, SUBSCRIPTION),
      reads: { last_revision: 1207 },
      damage: () => "checked",
    },
    {
      fixture: "repository server approval",
      run: () => links.checkServer(CHANNEL, "gitlab", "https://gitlab.example.com"),
      reads: { status: "approved", reason: null },
      damage: (a) => ({ ...a, status: 1 }),
    },
    {
      fixture: "repository server request",
      run: () => links.askForServer(CHANNEL, "gitlab", "https://gitlab.internal.example"),
      reads: { status: "pending" },
      damage: (a) => ({ ...a, reason: ["none"] }),
    },
    {
      fixture: "webhook address issued",
      run: () => links.activateWebhook(CHANNEL, WEBHOOK),
      reads: { url: "https://chat.quillmere.test/api/v1/webhooks/0190a1b2-3000-4000-8000-000000000002/Zq8v1c" },
      damage: (a) => ({ ...a, url: 5 }),
    },
    {
      fixture: "an address waiting to be issued",
      command: "list_webhooks",
      run: () => links.fetchWebhooks(CHANNEL),
      reads: [{ name: "관리 서버", pending_url: false }, { name: "배치서버", pending_url: true }, { name: "모니터링" }],
      damage: (a) => [a[0], { ...a[1], pending_url: "yes" }],
    },
    {
      fixture: "create",
      command: "create_webhook",
      run: () => links.createWebhook(CHANNEL, "관리 서버"),
      reads: {
        name: "관리 서버",
        url: "https://chat.quillmere.test/api/v1/webhooks/0190a1b2-3000-4000-8000-000000000001/secret",
      },
      damage: (a) => [a],
    },
    {
      fixture: "outgoing webhooks",
      run: () => links.fetchOutgoing(CHANNEL),
      reads: [{ id: HOOK, last_result: "200 OK" }],
      damage: (a) => a[0],
    },
    {
      fixture: "outgoing webhook registered",
      run: () => links.registerOutgoing(CHANNEL, "배포 기록", "https://hooks.example.com/qm"),
      reads: { secret: "ogsec_71c0d2" },
      damage: (a) => a.secret,
    },
    {
      fixture: "outgoing webhook test",
      run: () => links.testOutgoing(CHANNEL, HOOK),
      reads: { result: "200 OK" },
      damage: () => ({ result: 200 }),
    },
  ],
});
