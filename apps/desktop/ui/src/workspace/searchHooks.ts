// The search view's state apart from its drawing: the recent searches kept on this computer,
// the message and file hits of the criteria, page by page, and what the page itself finds.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { errorText } from "../contract/errors";
import { searchFiles, searchMessages } from "../data/search";
import { useStore } from "../store/store";
import { env, hiddenStore, workspace } from "../store/workspace";
import { lastSearch, type Criteria } from "../store/search";
import { peopleMatching, queryWords, roomsMatching, type SwitcherInput } from "./switcher";
import {
  PAGE,
  RECENT_KEY,
  hitsOf,
  parseRecent,
  queryWithPeriod,
  withRecent,
  type MessageHit,
  type SearchFile,
} from "./search";

function readRecent(): string[] {
  try {
    return parseRecent(localStorage.getItem(RECENT_KEY));
  } catch {
    return [];
  }
}
function storeRecent(list: string[]): void {
  try {
    localStorage.setItem(RECENT_KEY, JSON.stringify(list));
  } catch {
    // kept for this page only
  }
}

/** The recent searches, newest first: one is remembered, or all are forgotten. */
export function useRecent() {
  const [recent, setRecent] = useState(readRecent);
  const remember = useCallback(
    (q: string) =>
      setRecent((list) => {
        const next = withRecent(list, q);
        storeRecent(next);
        return next;
      }),
    [],
  );
  const clear = useCallback(() => {
    setRecent([]);
    storeRecent([]);
  }, []);
  return { recent, remember, clear };
}

export interface Found {
  messages: MessageHit[];
  messageTotal: number;
  files: SearchFile[];
  fileTotal: number;
}

/**
 * The hits of the criteria: `run(c, 0)` searches anew, a later offset adds the next page to
 * what was found. A blank query finds nothing and asks the server nothing.
 */
export function useSearchHits() {
  const [found, setFound] = useState<Found | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = useCallback(async (c: Criteria, offset: number) => {
    if (c.q.trim() === "") {
      setFound(null);
      return;
    }
    setBusy(true);
    const query = {
      q: queryWithPeriod(c.q, c.period, env.now()),
      limit: PAGE,
      offset,
      channel_id: c.channelId || null,
      author_id: c.authorId || null,
    };
    try {
      const wantMessages = c.tab === "all" || c.tab === "messages";
      const wantFiles = c.tab === "all" || c.tab === "files";
      const [m, f] = await Promise.all([
        wantMessages ? searchMessages(query) : null,
        wantFiles ? searchFiles(query) : null,
      ]);
      const msgs = hitsOf<MessageHit>(m, "messages");
      const files = hitsOf<SearchFile>(f, "files");
      setFound((prev) => ({
        messages: offset > 0 && prev ? [...prev.messages, ...msgs.items] : msgs.items,
        messageTotal: msgs.total,
        files: offset > 0 && prev ? [...prev.files, ...files.items] : files.items,
        fileTotal: files.total,
      }));
      setError(null);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  }, []);
  return { found, busy, error, run };
}

/** The conversations, people and reads that names are matched against in the page. */
export function useSwitcherInput(): SwitcherInput {
  const channels = useStore(workspace, (s) => s.channels);
  const members = useStore(workspace, (s) => s.members);
  const reads = useStore(workspace, (s) => s.reads);
  const me = useStore(workspace, (s) => s.me);
  const hidden = useStore(hiddenStore, (s) => s.upTo);
  return useMemo(
    () => ({ channels, members, reads, hidden, meId: me?.user.id ?? null, me: me?.user ?? null }),
    [channels, members, reads, hidden, me],
  );
}

/** People and channels are found in the page; this many at most. */
const LOCAL_MAX = 200;

/**
 * The search view's state: the saved criteria and the field's draft, the hits of the criteria
 * (searched again on every change of them, here or from the quick switcher), the people and
 * channels of the page that match, and the recent searches.
 */
export function useSearchPage() {
  const saved = useStore(lastSearch, (s) => s);
  const [draft, setDraft] = useState(saved.q);
  const hits = useSearchHits();
  const { run } = hits;
  const recent = useRecent();
  const { remember } = recent;
  const field = useRef<HTMLInputElement>(null);
  const input = useSwitcherInput();
  const { q } = saved;

  useEffect(() => {
    field.current?.focus();
    const focus = () => field.current?.focus();
    window.addEventListener("qm:focus-search", focus);
    return () => window.removeEventListener("qm:focus-search", focus);
  }, []);

  useEffect(() => {
    setDraft(saved.q);
    if (saved.q.trim() !== "") remember(saved.q);
    void run(saved, 0);
  }, [saved, remember, run]);

  const people = useMemo(() => peopleMatching(input, q, LOCAL_MAX), [input, q]);
  const rooms = useMemo(() => roomsMatching(input, q, LOCAL_MAX), [input, q]);
  const { found, busy } = hits;
  const nothing = !!found && !busy && people.length + rooms.length + found.messages.length + found.files.length === 0;
  const change = (patch: Partial<Criteria>) => lastSearch.set(patch);
  /** Adds an operator to the draft and puts the caret back in the field. */
  const insert = (text: string) => {
    setDraft((d) => (d === "" ? text : `${d} ${text}`));
    field.current?.focus();
  };
  return {
    saved,
    draft,
    setDraft,
    field,
    input,
    words: queryWords(q),
    people,
    rooms,
    nothing,
    hits,
    recent,
    change,
    submit: (text: string) => change({ q: text }),
    insert,
  };
}
