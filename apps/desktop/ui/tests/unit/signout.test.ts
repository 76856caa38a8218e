import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { MemoryStorage } from "./memoryStorage";
import { installFake } from "./fake";
import { FakeRoom } from "./media-room";
import { initialWorkspace, workspace } from "../../src/store/workspace";
import type { Channel } from "../../src/model/types";
import { join, voice, voiceEnv } from "../../src/voice/store";
import { signOut } from "../../src/shell/session";

const ME = "00000000-0000-4000-8000-000000000001";
const VOICE = "10000000-0000-4000-8000-000000000001";
const room: Channel = {
  id: VOICE,
  kind: "voice",
  name: "회의실",
  is_private: false,
  position: 0,
  my_permissions: 2 ** 35 - 1,
  membership: {},
};

beforeEach(() => {
  vi.stubGlobal("localStorage", new MemoryStorage());
  workspace.replace({
    ...initialWorkspace(),
    phase: "app",
    me: {
      user: { id: ME, username: "me", display_name: "나", is_bot: false },
      permissions: 2 ** 35 - 1,
      invisible: false,
    },
    channels: { [VOICE]: room },
  });
  voiceEnv.play = () => {};
  voiceEnv.voiceJoin = async () => ({ url: "wss://media.example.test/rtc", token: "t" });
});

afterEach(() => vi.unstubAllGlobals());

it.each<[string, unknown, string | null]>([
  ["signs out", { ok: null }, null],
  [
    "shows a failed logout's text on the sign-in screen",
    { err: { code: "network", message: "연결 실패" } },
    "연결 실패",
  ],
])("leaves the voice room before it %s", async (_, reply, notice) => {
  const joined = new FakeRoom();
  const order: string[] = [];
  voiceEnv.createRoom = async () => joined;
  const fake = installFake().on("logout", () => {
    order.push(`logout with the room ${joined.calls.includes("leave") ? "left" : "still joined"}`);
    return reply as never;
  });
  await join(VOICE);
  expect(voice.get().room).toBe(joined);

  await signOut();
  expect(order).toEqual(["logout with the room left"]);
  expect(fake.requests("logout")).toHaveLength(1);
  expect(workspace.get()).toMatchObject({ phase: "login", loginNotice: notice });
});
