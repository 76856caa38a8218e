// The voice requests: joining a room, asking to enter it or to speak, the moderators' queues,
// settings and blocks, and one-to-one calls. The changes that answer with the channel's
// moderation record show it in the workspace.
import { expect } from "vitest";
import { contractFamilies } from "./contractTable";
import { request } from "../../src/data/query";
import * as voice from "../../src/data/voice";
import { workspace } from "../../src/store/workspace";

const CH = "0190a1b2-1000-4000-8000-0000000000e1";
const DM = "0190a1b2-1000-4000-8000-0000000000d1";
const USER = "0190a1b2-0000-4000-8000-000000000002";
const ENTRY = "0190a1b2-c100-4000-8000-000000000001";
const MIC = "0190a1b2-c200-4000-8000-000000000001";
const CALL = "0190a1b2-c000-4000-8000-000000000001";
const ENV = { request };
const INVITE = { id: CALL, channel_id: DM, caller_id: null, callee_id: null, status: "ringing" };

/** The moderation record the workspace holds for the channel after the change. */
const recordAfter = (change: () => Promise<void>) => async () => {
  await change();
  return workspace.get().channelMod[CH];
};

contractFamilies({
  joining: [
    {
      fixture: "voice join after admission",
      run: () => voice.joinRoom(ENV, CH, { request_id: ENTRY }),
      reads: { token: "stand-in.5f0c2a9e71d34b86a0e1f2c3d4b5a697", muteOnJoin: false },
      damage: (a) => ({ ...a, token: 5 }),
    },
    {
      fixture: "voice join of a call",
      run: () => voice.joinRoom(ENV, DM, { call_id: CALL }),
      reads: { url: expect.stringMatching(/^wss:\/\/127\.0\.0\.1:8443\//) },
      damage: ({ url: _url, ...rest }) => rest,
    },
  ],
  "waiting requests": [
    {
      fixture: "voice admission asked",
      run: () => voice.askAdmission(ENV, CH),
      reads: { id: ENTRY, status: "pending" },
      damage: (a) => ({ ...a, status: 1 }),
    },
    {
      fixture: "voice admission state",
      run: () => voice.requestState(ENV, "entry", CH, ENTRY),
      reads: { status: "approved" },
      damage: (a) => ({ ...a, id: 7 }),
    },
    {
      fixture: "microphone asked",
      run: () => voice.askMicrophone(ENV, CH),
      reads: { id: MIC, status: "pending" },
      damage: (a) => a.status,
    },
    {
      fixture: "microphone request state",
      run: () => voice.requestState(ENV, "mic", CH, MIC),
      reads: { status: "denied" },
      damage: (a) => ({ ...a, status: true }),
    },
  ],
  moderators: [
    {
      fixture: "voice admission settings",
      run: () => voice.loadAdmission(CH),
      reads: {
        settings: { enabled: true, exempt: ["0190a1b2-0000-4000-8000-000000000001"], mic_approval: true },
        queues: { entry: [{ id: ENTRY, user_id: USER }], mic: [] },
      },
      damage: (a) => ({ ...a, waiting: a.waiting[0] }),
    },
    {
      fixture: "voice admission change",
      run: recordAfter(() =>
        voice.saveAdmission(CH, {
          enabled: true,
          exempt: ["0190a1b2-0000-4000-8000-000000000001"],
          mute_on_join: false,
          mic_approval: true,
        }),
      ),
      reads: { channel_id: CH, voice_approval: true },
      damage: (a) => ({ ...a, channel_id: null }),
    },
    {
      fixture: "voice admission decided",
      run: recordAfter(() => voice.decide(CH, "entry", ENTRY, true)),
      reads: { channel_id: CH, voice_approval: true },
      damage: (a) => ({ ...a, channel_id: "" }),
    },
    {
      fixture: "microphone request decided",
      run: recordAfter(() => voice.decide(CH, "mic", MIC, false)),
      reads: { channel_id: CH },
      damage: (a) => [a],
    },
    {
      fixture: "channel moderation",
      run: recordAfter(() => voice.readModeration(CH)),
      reads: { moderators: [USER] },
      damage: (a) => ({ ...a, channel_id: 5 }),
    },
    {
      fixture: "voice block",
      run: recordAfter(() => voice.putBlock(CH, USER, { mic: true, camera: false })),
      reads: { blocks: [{ user_id: USER, mic: true, camera: false }] },
      damage: ({ channel_id: _id, ...rest }) => rest,
    },
    {
      fixture: "moderator appointed",
      run: recordAfter(() => voice.putModerator(CH, USER, true)),
      reads: { moderators: [USER] },
      damage: () => "appointed",
    },
    {
      fixture: "moderator removed",
      run: recordAfter(() => voice.putModerator(CH, USER, false)),
      reads: { moderators: [] },
      damage: (a) => ({ ...a, channel_id: [CH] }),
    },
  ],
  calls: [
    {
      fixture: "call placed",
      run: () => voice.placeCall(ENV, DM),
      reads: { id: CALL, channel_id: DM, callee_id: USER, status: "ringing" },
      damage: (a) => ({ ...a, status: 3 }),
    },
    {
      fixture: "call state",
      run: () => voice.callState(ENV, INVITE),
      reads: { id: CALL, status: "accepted" },
      damage: (a) => ({ ...a, id: null }),
    },
    {
      fixture: "call accepted",
      run: () => voice.acceptCallRequest(ENV, INVITE),
      reads: { caller_id: USER, status: "accepted" },
      damage: (a) => ({ ...a, channel_id: 1 }),
    },
    {
      fixture: "incoming calls",
      run: () => voice.incomingCalls(ENV),
      reads: [{ id: CALL, caller_id: USER, status: "ringing" }],
      damage: (a) => a[0],
    },
  ],
});
