import { describe, expect, it } from "vitest";
import { tabsFor } from "../../src/store/settingsTabs";
import { combine, permissionsToWire } from "../../src/model/permissions";
import type { Channel } from "../../src/model/types";
import { deleteChannel } from "../../src/data/channels";
import { initialWorkspace, workspace, type WorkspaceState } from "../../src/store/workspace";
import { installFake } from "./fake";

const ME = "00000000-0000-4000-8000-000000000001";
const CH = "10000000-0000-4000-8000-000000000001";
const wire = (...names: string[]) => permissionsToWire(combine(...names));
const READ = ["VIEW_CHANNEL", "SEND_MESSAGES", "CONNECT"];

interface Who {
  /** My place in the channel's moderation record. */
  role?: "owner" | "moderator";
  /** Extra permissions in the channel's own set. */
  channel?: string[];
  /** Permissions granted across the workspace. */
  workspace?: string[];
}

function stateOf(kind: Channel["kind"], unit: boolean, who: Who): [WorkspaceState, Channel] {
  const ch: Channel = {
    id: CH,
    kind,
    name: "회의실",
    is_private: false,
    position: 0,
    my_permissions: wire(...READ, ...(who.channel ?? [])),
    membership: {},
    ...(unit ? { org_unit_id: "u1" } : {}),
  };
  const s: WorkspaceState = {
    ...initialWorkspace(),
    phase: "app",
    me: {
      user: { id: ME, username: "me", display_name: "나", is_bot: false },
      permissions: wire(...(who.workspace ?? [])),
      invisible: false,
    },
    channels: { [CH]: ch },
    channelMod: {
      [CH]: {
        channel_id: CH,
        owner_id: who.role === "owner" ? ME : null,
        moderators: who.role === "moderator" ? [ME] : [],
      },
    },
  };
  return [s, ch];
}

const MOD_TEXT = ["general", "admission", "integrations"];
const ALL_TEXT = ["general", "admission", "permissions", "integrations", "webhooks"];

describe("channel settings tabs", () => {
  it.each<[string, Channel["kind"], boolean, Who, string[]]>([
    ["a plain member of a text channel", "text", false, {}, []],
    ["a plain member of a voice channel", "voice", false, {}, []],
    ["a moderator of a text channel", "text", false, { role: "moderator" }, MOD_TEXT],
    ["the owner of a text channel", "text", false, { role: "owner" }, MOD_TEXT],
    // admission is set for text channels as for voice ones; repository news and webhooks are text only
    ["a moderator of a voice channel", "voice", false, { role: "moderator" }, ["general", "admission"]],
    [
      "a channel manager of a text channel",
      "text",
      false,
      { channel: ["MANAGE_CHANNELS"] },
      ["general", "admission", "permissions", "integrations"],
    ],
    [
      "a channel manager of a voice channel",
      "voice",
      false,
      { channel: ["MANAGE_CHANNELS"] },
      ["general", "admission", "permissions"],
    ],
    // a unit channel's permissions need the workspace-wide grant as well
    ["a manager of a unit channel only", "text", true, { channel: ["MANAGE_CHANNELS"] }, MOD_TEXT],
    [
      "a workspace channel manager in a unit channel",
      "text",
      true,
      { channel: ["MANAGE_CHANNELS"], workspace: ["MANAGE_CHANNELS"] },
      ["general", "admission", "permissions", "integrations"],
    ],
    // the workspace grant alone does not reach a channel whose own set lacks it
    ["a workspace-wide grant without the channel's", "text", false, { workspace: ["MANAGE_CHANNELS"] }, []],
    ["a webhook manager in the channel", "text", false, { channel: ["MANAGE_WEBHOOKS"] }, ["integrations", "webhooks"]],
    [
      "a webhook manager across the workspace",
      "text",
      false,
      { workspace: ["MANAGE_WEBHOOKS"] },
      ["integrations", "webhooks"],
    ],
    ["a webhook manager in a voice channel", "voice", false, { channel: ["MANAGE_WEBHOOKS"] }, []],
    ["a channel and webhook manager", "text", false, { channel: ["MANAGE_CHANNELS", "MANAGE_WEBHOOKS"] }, ALL_TEXT],
    ["anyone in a direct message", "dm", false, { channel: ["MANAGE_CHANNELS", "MANAGE_WEBHOOKS"] }, []],
  ])("%s (%s, unit %s)", (_who, kind, unit, who, want) => {
    const [s, ch] = stateOf(kind, unit, who);
    expect(tabsFor(s, ch)).toEqual(want);
  });

  it("offers nothing for a channel that is gone", () => {
    const [s] = stateOf("text", false, { role: "owner" });
    expect(tabsFor(s, undefined)).toEqual([]);
  });
});

describe("channel deletion", () => {
  it.each<[string, unknown, string]>([
    [
      "a channel already gone",
      { code: "not_found", message: "채널을 찾을 수 없습니다" },
      "채널이 없거나 삭제 권한이 없습니다.",
    ],
    [
      "a refusal",
      { code: "forbidden", message: "missing permission: MANAGE_CHANNELS" },
      "채널이 없거나 삭제 권한이 없습니다.",
    ],
    // anything else keeps its own reason, so that a lost connection is not taken for a refusal
    ["a lost connection", { code: "network", message: "서버에 연결할 수 없습니다" }, "서버에 연결할 수 없습니다"],
  ])("%s keeps the channel and reads as its reason", async (_what, error, text) => {
    const [s, ch] = stateOf("text", false, { channel: ["MANAGE_CHANNELS"] });
    workspace.set(s);
    installFake().on("delete_channel", () => ({ err: error }));
    await expect(deleteChannel(CH)).rejects.toThrow(text);
    expect(workspace.get().channels[CH]).toEqual(ch);
  });

  it("drops a deleted channel at once", async () => {
    const [s] = stateOf("text", false, { channel: ["MANAGE_CHANNELS"] });
    workspace.set(s);
    const fake = installFake().on("delete_channel", () => ({ ok: null }));
    await deleteChannel(CH);
    expect(fake.requests("delete_channel").map((r) => ("args" in r ? r.args : null))).toEqual([{ channelId: CH }]);
    expect(workspace.get().channels[CH]).toBeUndefined();
  });
});
