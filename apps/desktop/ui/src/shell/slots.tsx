// What one feature draws inside another's screen, and what a feature asks of the frame: the
// shell fills the slots with each owner's pieces, so the features need not import each other.
import { useStore } from "../store/store";
import type { FrameActions, SlotProps, Slots } from "../store/slots";
import { join, voice } from "../voice/store";
import { openMediaSettings } from "../voice/MediaSettings";
import { AdmissionDialog } from "../voice/Admission";
import { ExportDialog } from "../people/ExportDialog";
import { LibraryQuestion } from "../assistant/LibraryQuestion";
import { CallNotes, LobbyNotesNotice } from "../assistant/notes/CallNotes";
import { NotesControls } from "../assistant/notes/NotesControls";
import { PreviewModal } from "../conversation/Attachments";
import { LibraryDetail } from "../library/LibraryDetail";
import { DraftEventForm } from "../work/DraftEventForm";
import { CreateChannel } from "../channels/CreateChannel";
import { ChannelSettings } from "../channels/ChannelSettings";
import { AskFileButton } from "../assistant/FileQuestion";
import { WritingHelp } from "../assistant/WritingHelp";
import { ChannelSuggestions, RowSuggestions } from "../assistant/Suggestions";
import { VoiceNoteCards } from "../assistant/notes/NoteCard";
import { ThreadSummaryJob } from "../assistant/ThreadSummaryJob";
import { ProfileBody } from "../people/ProfileView";
import { PersonRow } from "../people/PersonMenu";
import { setModerator } from "../voice/moderation";
import { signOut } from "./session";

/** The meeting note of a room, with the user's place in the call as voice holds it. */
function CallNotesInRoom(props: SlotProps["callNotes"]) {
  const joined = useStore(voice, (v) => v.room === props.room);
  const reconnecting = useStore(voice, (v) => v.reconnecting);
  const deafened = useStore(voice, (v) => v.deafened);
  const micOn = useStore(voice, (v) => v.media.mic);
  return <CallNotes {...props} call={{ joined, reconnecting, deafened, micOn }} />;
}

export const SLOTS: Slots = {
  orgExport: ExportDialog,
  libraryQuestion: LibraryQuestion,
  callNotes: CallNotesInRoom,
  lobbyNotesNotice: LobbyNotesNotice,
  notesControls: NotesControls,
  admissionSettings: AdmissionDialog,
  createChannel: CreateChannel,
  libraryDocument: LibraryDetail,
  eventForm: DraftEventForm,
  attachmentPreview: PreviewModal,
  askFile: AskFileButton,
  writingHelp: WritingHelp,
  channelSuggestions: ChannelSuggestions,
  messageSuggestions: RowSuggestions,
  voiceNoteCards: VoiceNoteCards,
  threadSummary: ThreadSummaryJob,
  profileBody: ProfileBody,
  channelSettings: ChannelSettings,
  personRow: PersonRow,
};

export const ACTIONS: FrameActions = {
  signOut,
  joinVoice: (channelId) => join(channelId),
  openMediaSettings,
  setModerator,
};
