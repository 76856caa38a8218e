// The list shown above the composer while the user types: slash commands and their options
// outside a reply, or the people a mention may name; the arrows pick, Enter or Tab chooses,
// Escape closes it.
import { useEffect, useState, type KeyboardEvent, type RefObject } from "react";
import type { Channel } from "../model/types";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { useClosedByDialogs } from "../ui/Menu";
import { insertMention, insertWord, mentionAt } from "./autocomplete";
import { useMentionCandidates, type ListItem } from "./MentionList";
import { commandName, matchCommands, optionsGuide, roomCommands, slashAt } from "./slash";
import { SLASH } from "./texts";

/** A list shown above the box: its items, what choosing one does, and a hint line. */
export interface Popup {
  name: string;
  items: ListItem[];
  hint: string | null;
  choose: (index: number) => void;
}

interface Editing {
  draft: string;
  /** The caret while it stands alone in the box; null closes the list. */
  caret: number | null;
  setCaret: (caret: number | null) => void;
  settle: (next: { text: string; caret: number }) => void;
}

export function useCompletion(
  channel: Channel,
  perms: bigint,
  replying: boolean,
  box: RefObject<HTMLTextAreaElement | null>,
  { draft, caret, setCaret, settle }: Editing,
) {
  const [pick, setPick] = useState(0);
  const mention = caret === null ? null : mentionAt(draft, caret);
  const candidates = useMentionCandidates(channel, mention?.typed ?? null);
  const allCommands = useStore(workspace, (s) => s.commands);

  const insert = (replaces: number, word: string) => {
    if (caret !== null) settle(insertWord(draft, caret, replaces, word));
  };

  const slash = caret === null || replying ? null : slashAt(draft, caret);
  const popup = ((): Popup | null => {
    if (caret === null) return null;
    if (slash?.kind === "name") {
      const found = matchCommands(roomCommands(allCommands, channel.id, perms), slash.typed);
      const items = found.map((c) => ({ label: `/${commandName(c)}`, detail: c.description }));
      return {
        name: SLASH.commandList,
        items,
        hint: null,
        choose: (i) => insert(slash.typed.length + 1, items[i]!.label),
      };
    }
    if (slash?.kind === "options") {
      const command = roomCommands(allCommands, channel.id, perms).find(
        (c) => commandName(c).toLowerCase() === slash.name.toLowerCase(),
      );
      const guide = command ? optionsGuide(command, slash.rest) : null;
      if (!guide) return null;
      return {
        name: SLASH.optionList,
        items: guide.items,
        hint: guide.hint,
        choose: (i) => insert(guide.replaces, guide.items[i]!.insert),
      };
    }
    if (!mention) return null;
    const choose = (i: number) => settle(insertMention(draft, caret, mention.start, candidates[i]!.name));
    return { name: SLASH.mentionList, items: candidates, hint: null, choose };
  })();
  const listing = popup !== null && popup.items.length > 0;
  const shown = listing || !!popup?.hint;
  useClosedByDialogs(shown, box, () => {
    setCaret(null);
    box.current?.blur();
  });
  const listKey = `${slash?.kind ?? ""} ${popup?.name ?? ""} ${popup?.items.map((i) => i.label).join("\n") ?? ""}`;
  useEffect(() => setPick(0), [listKey]);

  /** The keys the shown list takes; true when the key was its. */
  const onListKey = (e: KeyboardEvent<HTMLTextAreaElement>): boolean => {
    if (e.nativeEvent.isComposing) return false;
    if (listing) {
      const count = popup.items.length;
      const move = e.key === "ArrowDown" ? 1 : e.key === "ArrowUp" ? -1 : 0;
      if (move !== 0) {
        e.preventDefault();
        setPick((i) => (i + move + count) % count);
        return true;
      }
      if (e.key === "Enter" || e.key === "Tab") {
        e.preventDefault();
        popup.choose(Math.min(pick, count - 1));
        return true;
      }
    }
    if (shown && e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      setCaret(null);
      return true;
    }
    return false;
  };

  return { popup: shown ? popup : null, listing, pick, setPick, onListKey };
}
