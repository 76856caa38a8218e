import { useEffect, useMemo, useState } from "react";
import type { Channel } from "../model/types";
import { assistantStatus } from "../store/assistant";
import { useStore } from "../store/store";
import { permissionsIn, workspace } from "../store/workspace";
import { mentionCandidates, rankCandidates, type Candidate } from "./autocomplete";

const STEP = 40;

/** The candidates for the "@" word being typed, best first. */
export function useMentionCandidates(channel: Channel, typed: string | null): Candidate[] {
  const members = useStore(workspace, (s) => s.members);
  const groups = useStore(workspace, (s) => s.groups);
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const ai = useStore(assistantStatus, (s) => s.enabled);
  const all = useMemo(
    () => mentionCandidates({ members, groups, meId, permissions: permissionsIn(channel), assistant: ai }),
    [members, groups, meId, channel, ai],
  );
  return useMemo(() => (typed === null ? [] : rankCandidates(all, typed)), [all, typed]);
}

/** One line of a composer list: a name and what it stands for. */
export interface ListItem {
  label: string;
  detail: string;
}

/**
 * A list of choices above the composer (mentions, commands, option values): 40 at a time,
 * 40 more when scrolled near its end.
 */
export function MentionList<I extends ListItem>({
  name,
  items,
  at,
  onPick,
  onHover,
}: {
  name: string;
  items: I[];
  at: number;
  onPick: (item: I) => void;
  onHover: (i: number) => void;
}) {
  const [shown, setShown] = useState(STEP);
  useEffect(() => setShown(STEP), [items]);
  useEffect(() => {
    if (at >= shown) setShown((n) => Math.max(n + STEP, at + 1));
  }, [at, shown]);
  return (
    <ul
      className="vq-mentions"
      role="listbox"
      aria-label={name}
      onScroll={(e) => {
        const el = e.currentTarget;
        if (el.scrollHeight - el.scrollTop - el.clientHeight < 80 && shown < items.length) setShown((n) => n + STEP);
      }}
    >
      {items.slice(0, shown).map((c, i) => (
        <li
          key={`${i} ${c.label}`}
          role="option"
          aria-selected={i === at}
          className={i === at ? "active" : undefined}
          onMouseEnter={() => onHover(i)}
          onMouseDown={(e) => {
            e.preventDefault();
            onPick(c);
          }}
        >
          <b>{c.label}</b> <span className="vq-hint">{c.detail}</span>
        </li>
      ))}
    </ul>
  );
}
