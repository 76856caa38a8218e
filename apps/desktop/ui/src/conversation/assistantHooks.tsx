// The assistant's suggestions in the conversation: loaded for the channel whose composer is
// open, shown under the message they were found in.
import { MessageSuggestions, useChannelSuggestions, type SuggestionHost } from "../assistant/Suggestions";
import { assistant } from "../assistant/store";
import { showToast } from "../store/toast";
import { useStore } from "../store/store";
import type { Uuid } from "../model/types";
import { openView } from "../store/nav";
import { T } from "./texts";

/**
 * What a suggestion may ask of the conversation. The event form is lent by the calendar once
 * it can take a draft; until then an event suggestion offers only to be dismissed.
 */
export const suggestionHost: SuggestionHost = {
  toast: (text, openInbox) =>
    showToast(openInbox ? { text, action: { label: T.view, run: () => openView("tasks") } } : { text }),
};

/** Loads the channel's suggestions once while the assistant reports them. */
export function useSuggestionsFor(channelId: Uuid | null): void {
  const on = useStore(assistant, (s) => s.status.enabled && s.status.suggestions);
  useChannelSuggestions(channelId, on);
}

/** The suggestions found in one message, visible to this user only. */
export function RowSuggestions({ messageId }: { messageId: Uuid }) {
  return <MessageSuggestions messageId={messageId} host={suggestionHost} />;
}
