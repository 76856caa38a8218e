// The server events the interface applies, as a union tagged by "t". Each payload type is
// what the interface reads from that event; the native side has already checked the event
// against its own records before it reaches the page.
import type {
  Channel,
  ChannelModeration,
  ClientDevice,
  Me,
  Member,
  Message,
  NamedItem,
  OrgUnit,
  Reaction,
  ReadState,
  ReadyPayload,
  Role,
  SlashCommand,
  UserGroup,
  Uuid,
  VoiceParticipant,
} from "./types";

interface InChannel {
  channel_id: Uuid;
}
interface ChannelMessage extends InChannel {
  message_id: Uuid;
}
interface ChannelUser extends InChannel {
  user_id: Uuid;
}
export interface Item {
  id: Uuid;
  [k: string]: unknown;
}

/** Every server event kind with the payload the interface reads. */
export interface EventPayloads {
  ready: ReadyPayload;
  message_create: Message;
  message_update: Message;
  message_delete: ChannelMessage;
  reaction_update: ChannelMessage & { reactions: Reaction[] };
  dm_hidden: ChannelMessage;
  read_update: ReadState;
  dm_receipt: ChannelMessage;
  activity_update: { unseen: number };
  thread_update: InChannel & { thread_id: Uuid; following: boolean; unread: boolean; unread_count?: number | null };
  sections_update: NamedItem[];
  categories_update: NamedItem[];
  org_update: OrgUnit[];
  commands_update: SlashCommand[];
  group_upsert: UserGroup;
  saved_upsert: Item;
  scheduled_upsert: Item;
  role_upsert: Role;
  group_remove: { group_id: Uuid };
  role_remove: { role_id: Uuid };
  saved_remove: { id: Uuid };
  scheduled_remove: { id: Uuid };
  ephemeral: Message;
  channel_member_add: ChannelUser;
  channel_member_remove: ChannelUser;
  channel_upsert: Channel;
  channel_remove: InChannel;
  member_upsert: Member;
  me_update: Me;
  presence_devices: { devices: Record<Uuid, ClientDevice[]>; auto_away?: Uuid[] };
  presence_update: { user_id: Uuid; online: boolean; auto_away?: boolean };
  typing_start: ChannelUser;
  voice_join: VoiceParticipant;
  voice_leave: ChannelUser;
  channel_moderation: ChannelModeration;
  // handed to the feature stores that own them
  voice_note_update: Item;
  voice_note_line: Item;
  ai_suggestion: Item;
  ai_suggestion_closed: { id: Uuid };
  task_upsert: Item;
  task_remove: { id: Uuid };
  project_upsert: Item;
  project_remove: { id: Uuid };
  gtd_reviewed: { at: string };
  // counters and reloads
  leave_calendar_sync: null;
  approvals_sync: null;
  notices_sync: null;
  calendar_sync: null;
  // handled by the application-wide listeners, or ignored
  voice_move: InChannel & { from_channel_id?: Uuid | null; [k: string]: unknown };
  dm_call: InChannel & { id: Uuid; [k: string]: unknown };
  client_config_changed: null;
  notify: { [k: string]: unknown };
  heartbeat_ack: null;
}

export type EventKind = keyof EventPayloads;

/** One server event: its kind in "t", that kind's payload in "d". */
export type ServerEvent = { [K in EventKind]: { t: K; d: EventPayloads[K] } }[EventKind];

export type EventOf<K extends EventKind> = Extract<ServerEvent, { t: K }>;
