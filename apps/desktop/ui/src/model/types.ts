// Records as the interface reads them from events and command answers. Only the fields
// the interface uses are typed; the native side may send more.

export type Uuid = string;

export interface User {
  id: Uuid;
  username: string;
  display_name: string;
  avatar_url?: string | null;
  is_bot: boolean;
}

export interface UserStatus {
  emoji?: string | null;
  text?: string | null;
  expires_at?: string | null;
}

export interface Profile {
  job_grade?: string | null;
  title?: string | null;
  department?: string | null;
  org_unit_id?: Uuid | null;
  phone?: string | null;
  mobile?: string | null;
  email?: string | null;
  status?: UserStatus | null;
  away: boolean;
  dnd_until?: string | null;
  [key: string]: unknown;
}

export interface Member {
  user: User;
  role_ids: Uuid[];
  online: boolean;
  auto_away?: boolean;
  is_disabled: boolean;
  profile: Profile;
}

export interface Me {
  user: User;
  /** A permission bit set; a JSON number on the wire. */
  permissions: number | string;
  invisible: boolean;
  [key: string]: unknown;
}

export interface Membership {
  starred?: boolean;
  muted?: boolean;
  notify_all?: boolean;
  section_id?: Uuid | null;
}

export interface Channel {
  id: Uuid;
  kind: "text" | "voice" | "dm";
  name: string;
  topic?: string | null;
  is_private: boolean;
  position: number;
  recipients?: User[];
  my_permissions?: number | string;
  org_unit_id?: Uuid | null;
  category_id?: Uuid | null;
  membership: Membership | null;
}

export interface Reaction {
  emoji: string;
  count: number;
  user_ids: Uuid[];
}

export interface Attachment {
  id: Uuid;
  filename: string;
  size: number;
  content_type?: string | null;
  retention?: Retention | null;
}

/** How long the server keeps an attachment, and how often its keeping was extended. */
export interface Retention {
  expires_at: string;
  extensions?: number;
}

export interface P2pFile {
  offer_id: Uuid;
  filename: string;
  content_type?: string | null;
  size: number;
  withdrawn?: boolean;
  cloud_attachment_id?: Uuid | null;
}

export interface ReplyPreview {
  author_id: Uuid | null;
  author_name: string;
  excerpt: string;
  thread_id: Uuid | null;
}

export interface Message {
  id: Uuid;
  channel_id: Uuid;
  author: {
    user_id?: Uuid | null;
    webhook_id?: Uuid | null;
    name: string;
    avatar_url?: string | null;
    is_bot: boolean;
  };
  content: string;
  embeds?: { title?: string | null; description?: string | null; [k: string]: unknown }[];
  mentions?: Uuid[];
  mention_everyone?: boolean;
  mention_here?: boolean;
  attachments?: Attachment[];
  p2p_files?: P2pFile[];
  created_at: string;
  edited_at?: string | null;
  also_in_channel?: boolean;
  reactions?: Reaction[];
  reply_to?: Uuid | null;
  reply_preview?: ReplyPreview | null;
  chat_tool?: { kind: string; version?: number; [k: string]: unknown } | null;
  buttons?: MessageButton[];
  thread_id?: Uuid | null;
  thread?: { reply_count: number; participant_ids: Uuid[]; last_reply_at?: string | null } | null;
  /** Present once the message was deleted. */
  deleted?: MessageDeletion | null;
  [key: string]: unknown;
}

/** A button a bot put under its message: it opens an address or reports the press to the server. */
export interface MessageButton {
  label: string;
  action_id?: string | null;
  style?: string | null;
  url?: string | null;
  value?: string | null;
  confirm?: string | null;
}

export interface MessageDeletion {
  deleted_at: string;
  deleted_by?: Uuid | null;
}

export interface Webhook {
  id: Uuid;
  channel_id: Uuid;
  name: string;
  avatar_url?: string | null;
  created_by?: Uuid | null;
  created_at: string;
  /** The posting address: present only in the answer that created the webhook. */
  url?: string | null;
  pending_url?: boolean;
}

export interface PermissionOverwrite {
  kind: "role" | "user";
  target_id: Uuid;
  allow: number | string;
  deny: number | string;
}

export interface ReadState {
  channel_id: Uuid;
  last_message_id: Uuid | null;
  last_read_id: Uuid | null;
  mention_count: number;
  /** Absent when the server does not know the count. */
  unread_count?: number;
}

export interface Role {
  id: Uuid;
  name: string;
  color: number | null;
  position: number;
  permissions: number | string;
  is_default: boolean;
  managed_by?: string | null;
}

export interface OrgUnit {
  id: Uuid;
  name: string;
  position: number;
  parent_id: Uuid | null;
  leader_id: Uuid | null;
}

export interface UserGroup {
  id: Uuid;
  handle: string;
  name: string;
  description?: string | null;
  member_ids: Uuid[];
}

export interface NamedItem {
  id: Uuid;
  name: string;
  position: number;
}

export interface VoiceParticipant {
  channel_id: Uuid;
  user_id: Uuid;
  joined_at: string;
}

export interface ChannelModeration {
  channel_id: Uuid;
  [key: string]: unknown;
}

export type ClientDevice = "desktop" | "web" | "mobile" | "unknown";

export interface ReadyPayload {
  me: Me;
  channels: Channel[];
  members: Member[];
  online_devices?: Record<Uuid, ClientDevice[]>;
  roles: Role[];
  voice: VoiceParticipant[];
  channel_moderation?: ChannelModeration[];
  reads: ReadState[];
  dm_receipts?: Record<Uuid, Uuid>;
  sections: NamedItem[];
  categories?: NamedItem[];
  groups: UserGroup[];
  org_units?: OrgUnit[];
  commands: SlashCommand[];
  saved: { id: Uuid; [k: string]: unknown }[];
  scheduled: { id: Uuid; [k: string]: unknown }[];
  unread_threads: Uuid[];
  activity_unseen?: number;
  thread_badges?: Record<Uuid, [Uuid, number]>;
}

export interface SlashCommand {
  command: string;
  description: string;
  usage_hint?: string | null;
  bot_id?: Uuid | null;
  [k: string]: unknown;
}

export interface SessionAnswer {
  server_url: string;
  me: Me;
}

/** The address prefix of a message embed that stands for a meeting note (its id follows). */
export const VOICE_NOTE_PREFIX = "qm-voice-note:";
