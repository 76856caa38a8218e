// The workspace's state, in slices: each slice is a group of fields that change together,
// with its initial value. The store holds them side by side in one flat object.
import type {
  Channel,
  ChannelModeration,
  ClientDevice,
  Me,
  Member,
  Message,
  NamedItem,
  OrgUnit,
  ReadState,
  Role,
  UserGroup,
  Uuid,
  SlashCommand,
  VoiceParticipant,
} from "../../model/types";
import type { Item } from "../../model/events";

export type ById<T> = Record<Uuid, T>;
export type Phase = "boot" | "login" | "app";
export type Conn = "connecting" | "connected" | "disconnected";
export type History = "loading" | "partial" | "complete";
export type Panel =
  { kind: "thread"; channelId: Uuid; rootId: Uuid } | { kind: "other"; name: string; channelId?: Uuid };

/** Who is signed in, where, and how the connection is. */
export interface SessionSlice {
  phase: Phase;
  loginNotice: string | null;
  serverUrl: string;
  me: Me | null;
  conn: Conn;
  connRetry: { attempt: number; at: number } | null;
  localIdle: boolean;
}

/** The workspace's people, channels and lists, as the "ready" snapshot and its updates give them. */
export interface DirectorySlice {
  channels: ById<Channel>;
  members: ById<Member>;
  roles: ById<Role>;
  groups: ById<UserGroup>;
  orgUnits: OrgUnit[];
  sections: NamedItem[];
  categories: NamedItem[];
  commands: SlashCommand[];
  saved: ById<Item>;
  scheduled: ById<Item>;
  onlineDevices: ById<ClientDevice[]> | null;
  voice: ById<ById<VoiceParticipant>>;
  channelMod: ById<ChannelModeration>;
  channelMembers: ById<Uuid[]>;
}

/** Loaded messages: channel lists with their paging state, threads, and the transient extras. */
export interface MessagesSlice {
  messages: ById<Message[]>;
  history: ById<History>;
  detached: ById<true>;
  /** Each open thread's loaded messages; `error` is why its last load failed (the rejection as it came). */
  threads: ById<{ messages: Message[]; loading: boolean; error?: unknown }>;
  replyTargets: ById<Message>;
  typing: ById<ById<number>>;
  voiceUnseen: ById<Uuid[]>;
  ephemeral: ById<Message[]>;
}

/** What the user has read, and what waits for them. */
export interface ReadingSlice {
  reads: ById<ReadState>;
  readMarker: ById<Uuid | null>;
  dmReceipts: ById<Uuid>;
  unreadThreads: ById<true>;
  threadBadges: ById<[Uuid, number]>;
  following: ById<boolean>;
  activityUnseen: number;
}

/** Counters that tell the work views to reload. */
export interface RevisionSlice {
  noticeRevision: number;
  approvalRevision: number;
  leaveCalendarRevision: number;
  approvalsEnabled: boolean;
  /** The sidebar entries' counts that their own features keep, by view kind. */
  viewCounts: Record<string, number>;
}

/** Where the user is. */
export interface NavigationSlice {
  activeId: Uuid | null;
  view: { kind: string; [k: string]: unknown };
  panel: Panel | null;
  modal: unknown;
  highlight: Uuid | null;
}

export type WorkspaceState = SessionSlice &
  DirectorySlice &
  MessagesSlice &
  ReadingSlice &
  RevisionSlice &
  NavigationSlice;
export type Patch = Partial<WorkspaceState>;

export function initialWorkspace(): WorkspaceState {
  const session: SessionSlice = {
    phase: "boot",
    loginNotice: null,
    serverUrl: "",
    me: null,
    conn: "connecting",
    connRetry: null,
    localIdle: false,
  };
  const directory: DirectorySlice = {
    channels: {},
    members: {},
    roles: {},
    groups: {},
    orgUnits: [],
    sections: [],
    categories: [],
    commands: [],
    saved: {},
    scheduled: {},
    onlineDevices: null,
    voice: {},
    channelMod: {},
    channelMembers: {},
  };
  const messages: MessagesSlice = {
    messages: {},
    history: {},
    detached: {},
    threads: {},
    replyTargets: {},
    typing: {},
    voiceUnseen: {},
    ephemeral: {},
  };
  const reading: ReadingSlice = {
    reads: {},
    readMarker: {},
    dmReceipts: {},
    unreadThreads: {},
    threadBadges: {},
    following: {},
    activityUnseen: 0,
  };
  const revisions: RevisionSlice = {
    noticeRevision: 0,
    approvalRevision: 0,
    leaveCalendarRevision: 0,
    approvalsEnabled: false,
    viewCounts: {},
  };
  const navigation: NavigationSlice = {
    activeId: null,
    view: { kind: "channel" },
    panel: null,
    modal: null,
    highlight: null,
  };
  return { ...session, ...directory, ...messages, ...reading, ...revisions, ...navigation };
}

export const byId = <T extends { id: Uuid }>(list: readonly T[] | undefined): ById<T> =>
  Object.fromEntries((list ?? []).map((x) => [x.id, x]));

export const without = <T>(map: ById<T>, key: Uuid): ById<T> => {
  if (!(key in map)) return map;
  const { [key]: _, ...rest } = map;
  return rest;
};
