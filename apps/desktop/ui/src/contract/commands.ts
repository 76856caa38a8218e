import { Channel, invoke, invokeBytes } from "./bridge";
import type {
  Attachment,
  Channel as ChannelRecord,
  Member,
  Message,
  P2pFile,
  PermissionOverwrite,
  Role,
  SessionAnswer,
  Uuid,
  Webhook,
} from "../model/types";
import type { CaptureOptions, DeviceKind, VideoSource } from "../model/media";

type Id = Uuid;
type Opt<T> = T | null | undefined;
type Json = unknown;
/** The arguments of a command that takes none. */
// eslint-disable-next-line @typescript-eslint/no-empty-object-type -- a command without arguments is sent {}
type NoArgs = {};

/** [prompt id, currently invisible]: what the native side sends on a login's visibility channel. */
export type VisibilityPrompt = [string, boolean];

export interface PickedFile {
  token: string;
  name: string;
  size: number;
  content_type: string;
}

export interface BuildInfo {
  version: string;
  default_server?: string | null;
  update_server?: string | null;
}

export interface UpdateInfo {
  version: string;
  current: string;
  notes?: string | null;
}

export interface NotificationStatus {
  platform: string;
  permission: string;
}

/** A capture or output device of the native media engine. */
export interface NativeDevice {
  kind: DeviceKind;
  id: string;
  label: string;
}

export type HttpMethod = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

/** Arguments and answer of every command, as the interface sends and reads them. */
export interface CommandTypes {
  build_info: [NoArgs, BuildInfo];
  login: [
    {
      serverUrl: string;
      login: string;
      password: string;
      autoLogin: boolean;
      otp?: Opt<string>;
      newPassword?: Opt<string>;
      visibility: Channel<VisibilityPrompt>;
    },
    SessionAnswer,
  ];
  qr_start: [{ serverUrl: string }, { poll_key: string; image: string; number: string | number }];
  qr_poll: [{ serverUrl: string; pollKey: string; visibility: Channel<VisibilityPrompt> }, SessionAnswer | null];
  choose_login_visibility: [{ id: Uuid; invisible: boolean | null }, null];
  restore_session: [NoArgs, SessionAnswer | null];
  logout: [NoArgs, null];
  reconnect_now: [NoArgs, null];
  send_typing: [{ channelId: Id }, null];
  list_messages: [{ channelId: Id; before?: Opt<Id>; after?: Opt<Id>; around?: Opt<Id> }, Message[]];
  send_message: [
    { channelId: Id; content: string; replyTo?: Opt<Id>; threadId?: Opt<Id>; alsoInChannel?: Opt<boolean> },
    Message,
  ];
  edit_message: [{ channelId: Id; messageId: Id; content: string }, Message];
  delete_message: [{ channelId: Id; messageId: Id }, null];
  create_channel: [{ req: Record<string, Json> }, ChannelRecord];
  update_channel: [{ channelId: Id; req: Record<string, Json> }, ChannelRecord];
  delete_channel: [{ channelId: Id }, null];
  open_dm: [{ userId: Id }, ChannelRecord];
  list_overwrites: [{ channelId: Id }, PermissionOverwrite[]];
  set_overwrite: [{ channelId: Id; kind: "role" | "user"; targetId: Id; allow: number; deny: number }, null];
  delete_overwrite: [{ channelId: Id; kind: "role" | "user"; targetId: Id }, null];
  list_webhooks: [{ channelId: Id }, Webhook[]];
  create_webhook: [{ channelId: Id; name: string }, Webhook];
  delete_webhook: [{ webhookId: Id }, null];
  voice_join: [{ channelId: Id }, { url: string; token: string; mute_on_join?: boolean }];
  create_user: [{ req: Record<string, Json> }, Member];
  update_user: [{ userId: Id; req: Record<string, Json> }, Member];
  set_user_roles: [{ userId: Id; roleIds: Id[] }, Member];
  create_role: [{ req: Record<string, Json> }, Role];
  update_role: [{ roleId: Id; req: Record<string, Json> }, Role];
  delete_role: [{ roleId: Id }, null];
  client_config: [NoArgs, { max_upload_bytes?: number; [k: string]: Json }];
  pick_files: [NoArgs, PickedFile[]];
  forget_files: [{ tokens: string[] }, null];
  send_files: [
    {
      channelId: Id;
      tokens: string[];
      imageTokens?: string[];
      mode: "server" | "p2p";
      content: string;
      replyTo?: Opt<Id>;
      threadId?: Opt<Id>;
      alsoInChannel: boolean;
    },
    Message,
  ];
  upload_picked: [{ channelId: Id; token: string }, Id];
  preview_picked: [{ token: string }, Uint8Array];
  begin_paste: [{ name: string; size: number; contentType: string }, string];
  download_attachment: [
    { attachment: Pick<Attachment, "id" | "filename" | "size" | "content_type">; library: boolean; noticeId?: Id },
    Id,
  ];
  preview_document: [{ attachmentId: Id; library: boolean; noticeId?: Opt<Id> }, Uint8Array];
  p2p_receive: [{ ownerId: Id; file: P2pFile }, Id];
  p2p_shared: [NoArgs, Id[]];
  p2p_unshare: [{ offerId: Id }, null];
  p2p_restart: [
    {
      target: {
        file: P2pFile;
        owner_id: Id;
        message_id: Id;
        channel_id: Id;
        thread_id: Id | null;
        also_in_channel: boolean;
      };
    },
    Id | null,
  ];
  p2p_upload: [{ offerId: Id }, null];
  p2p_cloud_receive: [{ ownerId: Id; file: P2pFile }, null];
  p2p_cloud_cancel: [{ offerId: Id }, boolean];
  cancel_transfer: [{ transferId: string }, null];
  open_download: [{ transferId: string }, null];
  reveal_download: [{ transferId: string }, null];
  notification_status: [{ request: boolean }, NotificationStatus];
  open_notification_settings: [NoArgs, null];
  test_notification: [NoArgs, null];
  set_tray_unread: [{ count: number }, null];
  check_update: [NoArgs, UpdateInfo | null];
  install_update: [NoArgs, null];
  api_call: [{ method: HttpMethod; path: string; query?: Opt<Record<string, Json>>; body?: Json }, Json];
  media_join: [{ url: string; token: string; capture: CaptureOptions; muted: boolean }, null];
  media_leave: [NoArgs, null];
  media_microphone: [{ on: boolean }, boolean];
  media_deafen: [{ deafened: boolean }, boolean];
  media_volume: [{ identity: string; volume: number }, null];
  media_video: [{ identity: string; source: VideoSource; on: boolean }, null];
  media_share: [{ source: VideoSource; on: boolean }, null];
  media_capture: [{ capture: CaptureOptions }, null];
  media_devices: [NoArgs, NativeDevice[]];
}

export type CommandName = keyof CommandTypes | "append_paste" | "save_org_export";
export type Args<C extends keyof CommandTypes> = CommandTypes[C][0];
export type Answer<C extends keyof CommandTypes> = CommandTypes[C][1];

type Command = keyof CommandTypes;
type ArgKey<C extends Command> = keyof Args<C> & string;
/** An argument key as listed below: the key itself, or the key and "?" when it is left out without a value. */
type KeyEntry<C extends Command> = ArgKey<C> | `${ArgKey<C>}?`;
type Listed<E extends string> = E extends `${infer K}?` ? K : E;

// The argument keys of each command in the order the interface sends them. A key ending
// in "?" is left out when it has no value; every other absent key is sent as null. Each
// entry must be a key of the command's arguments above, and every argument key must be
// listed (checked below), so the two cannot drift apart.
const KEYS = {
  build_info: [],
  login: ["serverUrl", "login", "password", "autoLogin", "otp", "newPassword", "visibility"],
  qr_start: ["serverUrl"],
  qr_poll: ["serverUrl", "pollKey", "visibility"],
  choose_login_visibility: ["id", "invisible"],
  restore_session: [],
  logout: [],
  reconnect_now: [],
  send_typing: ["channelId"],
  list_messages: ["channelId", "before", "after", "around"],
  send_message: ["channelId", "content", "replyTo", "threadId", "alsoInChannel"],
  edit_message: ["channelId", "messageId", "content"],
  delete_message: ["channelId", "messageId"],
  create_channel: ["req"],
  update_channel: ["channelId", "req"],
  delete_channel: ["channelId"],
  open_dm: ["userId"],
  list_overwrites: ["channelId"],
  set_overwrite: ["channelId", "kind", "targetId", "allow", "deny"],
  delete_overwrite: ["channelId", "kind", "targetId"],
  list_webhooks: ["channelId"],
  create_webhook: ["channelId", "name"],
  delete_webhook: ["webhookId"],
  voice_join: ["channelId"],
  create_user: ["req"],
  update_user: ["userId", "req"],
  set_user_roles: ["userId", "roleIds"],
  create_role: ["req"],
  update_role: ["roleId", "req"],
  delete_role: ["roleId"],
  client_config: [],
  pick_files: [],
  forget_files: ["tokens"],
  send_files: ["channelId", "tokens", "imageTokens?", "mode", "content", "replyTo", "threadId", "alsoInChannel"],
  upload_picked: ["channelId", "token"],
  preview_picked: ["token"],
  begin_paste: ["name", "size", "contentType"],
  download_attachment: ["attachment", "library", "noticeId?"],
  preview_document: ["attachmentId", "library", "noticeId"],
  p2p_receive: ["ownerId", "file"],
  p2p_shared: [],
  p2p_unshare: ["offerId"],
  p2p_restart: ["target"],
  p2p_upload: ["offerId"],
  p2p_cloud_receive: ["ownerId", "file"],
  p2p_cloud_cancel: ["offerId"],
  cancel_transfer: ["transferId"],
  open_download: ["transferId"],
  reveal_download: ["transferId"],
  notification_status: ["request"],
  open_notification_settings: [],
  test_notification: [],
  set_tray_unread: ["count"],
  check_update: [],
  install_update: [],
  api_call: ["method", "path", "query", "body"],
  media_join: ["url", "token", "capture", "muted"],
  media_leave: [],
  media_microphone: ["on"],
  media_deafen: ["deafened"],
  media_volume: ["identity", "volume"],
  media_video: ["identity", "source", "on"],
  media_share: ["source", "on"],
  media_capture: ["capture"],
  media_devices: [],
} as const satisfies { [C in Command]: readonly KeyEntry<C>[] };

type Unlisted = { [C in Command]: Exclude<ArgKey<C>, Listed<(typeof KEYS)[C][number]>> }[Command];
/** Fails to compile, naming the key, when a command's argument has no entry in KEYS. */
type NoneUnlisted<T extends never> = T;
export type EveryArgumentListed = NoneUnlisted<Unlisted>;

export const COMMAND_NAMES: readonly CommandName[] = [
  ...(Object.keys(KEYS) as (keyof CommandTypes)[]),
  "append_paste",
  "save_org_export",
];

/** The JSON arguments exactly as they go on the wire. */
export function wireArgs<C extends keyof CommandTypes>(cmd: C, args: Args<C>): Record<string, unknown> {
  const given = args as Record<string, unknown>;
  const out: Record<string, unknown> = {};
  const entries: readonly string[] = KEYS[cmd];
  for (const entry of entries) {
    const optional = entry.endsWith("?");
    const key = optional ? entry.slice(0, -1) : entry;
    const value = given[key];
    if (value === undefined || value === null) {
      if (!optional) out[key] = null;
    } else {
      out[key] = value;
    }
  }
  return out;
}

export function call<C extends keyof CommandTypes>(
  cmd: C,
  ...args: NoArgs extends Args<C> ? [Args<C>?] : [Args<C>]
): Promise<Answer<C>> {
  return invoke<Answer<C>>(cmd, wireArgs(cmd, (args[0] ?? {}) as Args<C>));
}

/** The typed command functions, one per command. */
export const commands = Object.fromEntries(
  (Object.keys(KEYS) as (keyof CommandTypes)[]).map((c) => [c, (a?: unknown) => call(c, a as never)]),
) as {
  [C in keyof CommandTypes]: NoArgs extends Args<C>
    ? (args?: Args<C>) => Promise<Answer<C>>
    : (args: Args<C>) => Promise<Answer<C>>;
};

export const PASTE_CHUNK = 1_048_576;

/** Sends one raw chunk of a pasted file. */
export function appendPaste(token: string, offset: number, chunk: Uint8Array): Promise<null> {
  return invokeBytes<null>("append_paste", chunk, { "x-token": token, "x-offset": String(offset) });
}

/** Registers a page-held file with the native side in 1 MiB chunks; answers its token. */
export async function pasteFile(name: string, contentType: string, data: Uint8Array): Promise<string> {
  const token = await commands.begin_paste({ name, size: data.length, contentType });
  for (let offset = 0; offset < data.length; offset += PASTE_CHUNK) {
    await appendPaste(token, offset, data.subarray(offset, offset + PASTE_CHUNK));
  }
  return token;
}

export interface OrgExport {
  format: string;
  content: string;
  part?: number;
}

/** The export object is the argument itself, not wrapped. */
export function saveOrgExport(exp: OrgExport): Promise<boolean> {
  const args: Record<string, unknown> = { format: exp.format, content: exp.content };
  if (exp.part !== undefined) args.part = exp.part;
  return invoke("save_org_export", args).then((r) => r === true);
}
