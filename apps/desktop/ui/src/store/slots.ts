// Pieces that one feature draws inside another's screen, and what a feature asks of the frame.
// The shell hands them down through `SlotsProvider`; the feature that draws one places
// `<Slot name=… props=… />` and asks with `useFrameAction`, so neither imports the other.
import { createContext, createElement, useContext, type Attributes, type ComponentType, type ReactNode } from "react";
import type { EventDraft } from "../model/calendar";
import type { MediaRoom } from "../model/media";
import type { Attachment, Member, Uuid } from "../model/types";

/** Whom a contact export starts with: everyone, the search result, the members without a unit,
 * or one unit. */
export type ExportScope = "all" | "search" | "none" | `unit:${string}`;

export interface OrgExportProps {
  members: Member[];
  fromSearch: boolean;
  /** The scope chosen at first, when not the search result or everyone. */
  scope?: ExportScope;
  onClose: () => void;
}

/** The channel a creation dialog makes: a plain one, a unit's channel or a unit's group. */
export interface CreateWhat {
  kind: "text" | "voice";
  variant?: "plain" | "unit" | "group";
  /** the unit the dialog was opened for */
  unitId?: string | null;
  categoryId?: string | null;
}

/** The texts of the assistant's questions over the library, as the library names them. */
export interface LibraryAskTexts {
  button: string;
  heading: string;
  body: string;
  examples: string[];
  placeholder: string;
  unavailable: string;
  checking: string;
}

/** Each slot's props. */
export interface SlotProps {
  /** The dialog that saves the organisation's contacts to a file. */
  orgExport: OrgExportProps;
  /** The assistant's conversation over the whole library, in the library's view. */
  libraryQuestion: { texts: LibraryAskTexts };
  /** A joined room's meeting note: its notice, tile and captions (`compact`: the last two). */
  callNotes: { channelId: string; room: MediaRoom; compact: boolean };
  /** The notice in a room's lobby that its meeting is being noted. */
  lobbyNotesNotice: { channelId: string };
  /** The room's buttons that start and stop its meeting note. */
  notesControls: { channelId: string; canConnect: boolean };
  /** A voice channel's admission settings, as the channel settings' tab shows them. */
  admissionSettings: { channelId: string; onClose: () => void };
  /** The dialog that creates a channel. */
  createChannel: { what: CreateWhat; onClose: () => void };
  /** A library document's details, from an answer's source; `changed`: the document was edited. */
  libraryDocument: { id: string; onClose: (changed: boolean) => void };
  /**
   * The calendar's form for a new event, filled from `draft`; it closes with whether the event
   * was saved. A failure to read the calendars goes to `onError`; with `onNoCalendar`, a user
   * without a calendar that takes the event gets that call instead of the form.
   */
  eventForm: {
    draft: EventDraft;
    onClose: (saved: boolean) => void;
    onError: (e: unknown) => void;
    onNoCalendar?: () => void;
  };
  /** A file's preview as messages show it, its bytes read by `load`. */
  attachmentPreview: { file: Attachment; load: () => Promise<Uint8Array>; onClose: () => void };
  /** The button beside an attachment that asks the assistant about the file. */
  askFile: { file: Attachment };
  /** The assistant's help with a draft: its text, and where a rewritten text goes. */
  writingHelp: { text: string; onReplace: (next: string) => void };
  /** Loads the assistant's suggestions for the channel whose composer is open; draws nothing. */
  channelSuggestions: { channelId: Uuid | null };
  /** The assistant's suggestions found in one message, visible to this user only. */
  messageSuggestions: { messageId: Uuid };
  /** The cards of the meeting notes a message's embeds point to. */
  voiceNoteCards: { embeds: readonly unknown[] | null | undefined };
  /** The assistant's summary of a thread, under the thread's count. */
  threadSummary: { channelId: Uuid; rootId: Uuid };
  /** A person's profile details, as the profile shows them. */
  profileBody: { m: Member };
  /** A channel's settings dialog. */
  channelSettings: { channelId: string; onClose: () => void };
  /** A person's row in a list of people, with the person's menu around `children`. */
  personRow: { person: Member; testId: string; children: ReactNode };
}

export type Slots = { [K in keyof SlotProps]: ComponentType<SlotProps[K]> };

/** What a feature asks of the frame itself. */
export interface FrameActions {
  /** Leaves any voice room, then ends the session. */
  signOut: () => Promise<void>;
  /** Joins the channel's voice room. */
  joinVoice: (channelId: string) => Promise<void>;
  /** Opens the settings of the microphone, camera and speakers. */
  openMediaSettings: () => void;
  /** Appoints (`on`) or dismisses a channel's moderator. */
  setModerator: (channelId: Uuid, userId: Uuid, on: boolean) => Promise<void>;
}

const SlotsContext = createContext<Slots | null>(null);
const ActionsContext = createContext<FrameActions | null>(null);

export function SlotsProvider({
  slots,
  actions,
  children,
}: {
  slots: Slots;
  actions: FrameActions;
  children: ReactNode;
}) {
  return createElement(
    SlotsContext.Provider,
    { value: slots },
    createElement(ActionsContext.Provider, { value: actions }, children),
  );
}

/** The frame's action `name`; asking for one outside the provider is a fault. */
export function useFrameAction<K extends keyof FrameActions>(name: K): FrameActions[K] {
  const actions = useContext(ActionsContext);
  if (!actions) throw new Error(`${name} is asked for outside the shell's slots`);
  return actions[name];
}

/** Draws the piece the shell provides under `name`; drawing one outside the provider is a fault. */
export function Slot<K extends keyof SlotProps>({ name, props }: { name: K; props: SlotProps[K] }) {
  // one slot's piece and props, which `Slots` pairs by name
  const piece: ComponentType<SlotProps[K]> | undefined = useContext(SlotsContext)?.[name];
  if (!piece) throw new Error(`${name} is drawn outside the shell's slots`);
  return createElement(piece, props as Attributes & SlotProps[K]);
}
