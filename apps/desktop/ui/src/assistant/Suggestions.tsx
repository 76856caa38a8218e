// The suggestions under one message, visible only to the user.
import { useEffect, useState } from "react";
import { useStore } from "../store/store";
import { errorText } from "../contract/errors";
import { Boundary } from "../ui/Boundary";
import type { EventDraft } from "../model/calendar";
import { Slot } from "../store/slots";
import {
  acceptSuggestion,
  dismissSuggestion,
  eventDraft,
  loadSuggestions,
  suggestionStore,
  whenText,
  type Suggestion,
} from "./suggestions";
import { Icon } from "../ui/icons";
import { assistantStatus } from "../store/assistant";
import { openView } from "../store/nav";
import { showToast } from "../store/toast";
import { SUGGESTION_TEXTS as S } from "./texts";

export interface SuggestionHost {
  /** Shows a toast line, with its view button (`S.view`) opening the task inbox when given. */
  toast(text: string, openInbox?: boolean): void;
}

/** Loads the channel's suggestions when its view opens. */
export function useChannelSuggestions(channelId: string | null, enabled: boolean): void {
  const loaded = useStore(suggestionStore, (s) => (channelId ? !!s.loaded[channelId] : true));
  useEffect(() => {
    if (enabled && channelId && !loaded) void loadSuggestions(channelId);
  }, [channelId, enabled, loaded]);
}

function Row({ s, host }: { s: Suggestion; host: SuggestionHost }) {
  const [busy, setBusy] = useState(false);
  const [form, setForm] = useState<{
    draft: EventDraft;
    done: (saved: boolean) => void;
    fail: (e: unknown) => void;
  } | null>(null);
  /** Resolves with whether the event was saved in the calendar's form. */
  const eventForm = (draft: EventDraft) => new Promise<boolean>((done, fail) => setForm({ draft, done, fail }));
  const accept = async () => {
    setBusy(true);
    try {
      if (s.kind === "event") {
        const draft = eventDraft(s);
        const saved = await eventForm(draft);
        if (!saved) return;
        await acceptSuggestion(s.id);
      } else {
        await acceptSuggestion(s.id);
        host.toast(S.added, true);
      }
    } catch (e) {
      host.toast(S.failed + errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const when = whenText(s);
  return (
    <div className="qa-suggestion" title={S.title} data-testid="ai-suggestion">
      <Icon name={s.kind === "task" ? "task" : "event"} />
      <span>
        {s.title}
        {when && " · " + when}
      </span>
      <button type="button" disabled={busy} onClick={() => void accept()}>
        {s.kind === "task" ? S.task : S.event}
      </button>
      {form && (
        <Slot
          name="eventForm"
          props={{
            draft: form.draft,
            onClose: (saved) => {
              setForm(null);
              form.done(saved);
            },
            onError: (e) => {
              setForm(null);
              form.fail(e);
            },
          }}
        />
      )}
      <button type="button" onClick={() => dismissSuggestion(s.id)}>
        {S.dismiss}
      </button>
    </div>
  );
}

export function MessageSuggestions({ messageId, host }: { messageId: string; host: SuggestionHost }) {
  const list = useStore(suggestionStore, (s) => s.byId);
  const mine = Object.values(list).filter((s) => s.message_id === messageId);
  if (mine.length === 0) return null;
  return (
    <Boundary>
      {mine.map((s) => (
        <Row key={s.id} s={s} host={host} />
      ))}
    </Boundary>
  );
}

/**
 * What a suggestion asks of the conversation it shows in. The event form is lent by the calendar
 * once it can take a draft; until then an event suggestion offers only to be dismissed.
 */
const conversationHost: SuggestionHost = {
  toast: (text, openInbox) =>
    showToast(openInbox ? { text, action: { label: S.view, run: () => openView("tasks") } } : { text }),
};

/** Loads the suggestions of the channel whose composer is open, while the assistant reports them. */
export function ChannelSuggestions({ channelId }: { channelId: string | null }) {
  const on = useStore(assistantStatus, (s) => s.enabled && s.suggestions);
  useChannelSuggestions(channelId, on);
  return null;
}

/** The suggestions found in one message of the conversation, visible to this user only. */
export function RowSuggestions({ messageId }: { messageId: string }) {
  return <MessageSuggestions messageId={messageId} host={conversationHost} />;
}
