// The search view's state apart from its drawing: the recent searches kept on this computer and
// the message and file hits of the criteria, page by page.
import { useCallback, useState } from "react";
import { errorText } from "../contract/errors";
import { searchFiles, searchMessages } from "../data/search";
import { env } from "../store/workspace";
import type { Criteria } from "../store/search";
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
