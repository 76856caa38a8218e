// What the search view shows when it next opens: the query, the tab, the period, the channel
// and the author. Views that lead into a search set it here, without importing the view.
import { createStore } from "./store";
import { workspace } from "./workspace";

/** The search view's tabs. */
export type SearchTab = "all" | "messages" | "files" | "channels" | "people";

export interface Criteria {
  q: string;
  tab: SearchTab;
  period: number | null;
  channelId: string;
  authorId: string;
}

/** The last search, kept while the page lives. */
export const lastSearch = createStore<Criteria>({ q: "", tab: "all", period: null, channelId: "", authorId: "" });

/** Makes the search view open with this query. */
export function searchFor(q: string): void {
  lastSearch.set({ q: q.trim() });
}

/** Opens the search view on the messages of one author. */
export function searchByAuthor(authorId: string): void {
  lastSearch.set({ tab: "messages", authorId });
  workspace.set({ view: { kind: "search" } });
}
