import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { errorText } from "../contract/errors";
import { invokeAndApply, select, workspace } from "../store/workspace";
import { switcherItems, type SwitcherItem } from "./switcher";
import { useSwitcherInput } from "./searchHooks";
import { dmWith } from "../model/channels";
import { SEARCH, SWITCHER, T } from "./texts";
import { searchFor } from "../store/search";
import { openView } from "../store/nav";
import { ErrorLine } from "../ui/ErrorLine";
import { Dialog } from "../ui/Dialog";

export const QUICK_SWITCHER = { kind: "quickSwitcher" } as const;

export const isSwitcherOpen = (modal: unknown) =>
  !!modal && typeof modal === "object" && (modal as { kind?: unknown }).kind === QUICK_SWITCHER.kind;

export function toggleSwitcher(): void {
  workspace.set((s) => ({ modal: isSwitcherOpen(s.modal) ? null : QUICK_SWITCHER }));
}

const close = () => workspace.set({ modal: null });

/** One result row's height in pixels (its text stays on one line). */
const ROW_HEIGHT = 32;

/** Opens the search view (with a query to run) and focuses its field. */
export function openSearch(q: string): void {
  close();
  if (q.trim() !== "") searchFor(q);
  openView("search");
  setTimeout(() => window.dispatchEvent(new Event("qm:focus-search")), 0);
}

async function openItem(item: SwitcherItem): Promise<void> {
  if (item.kind === "channel") {
    close();
    select(item.channel.id);
    return;
  }
  const existing = dmWith(workspace.get().channels, item.member.user.id);
  const dm = existing ?? (await invokeAndApply("open_dm", { userId: item.member.user.id }));
  close();
  select(dm.id);
}

/** Ctrl+K: jump to a conversation or a person by typing part of a name. */
export function QuickSwitcher() {
  const input = useSwitcherInput();
  const [query, setQuery] = useState("");
  const [at, setAt] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const items = useMemo(() => switcherItems(input, query), [input, query]);
  const searchEntry = query.trim() === "" ? SEARCH.detailed : SEARCH.everywhere(query.trim());
  const count = items.length + 1;
  // the search entry leads with a query and follows the recent conversations without one
  const searchAt = query.trim() === "" ? items.length : 0;
  const itemAt = (i: number) => (i === searchAt ? null : items[query.trim() === "" ? i : i - 1]);
  const list = useRef<HTMLUListElement>(null);
  const rows = useVirtualizer({
    count,
    getScrollElement: () => list.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 6,
  });
  useEffect(() => field.current?.focus(), []);
  useEffect(() => setAt(0), [query]);
  useEffect(() => rows.scrollToIndex(at, { align: "auto" }), [rows, at]);

  const choose = (i: number) => {
    const item = itemAt(i);
    if (item === null) openSearch(query);
    else if (item) openItem(item).catch((e: unknown) => setError(errorText(e)));
  };
  const onKeyDown = (e: KeyboardEvent) => {
    const move = e.key === "ArrowDown" ? 1 : e.key === "ArrowUp" ? -1 : 0;
    if (move !== 0) {
      e.preventDefault();
      setAt((i) => (i + move + count) % count);
    } else if (e.key === "Enter") {
      e.preventDefault();
      choose(at);
    }
  };

  return (
    <Dialog className="vq-switcher" title={T.search} onClose={close}>
      <input
        ref={field}
        onKeyDown={onKeyDown}
        value={query}
        placeholder={T.search}
        aria-label={T.search}
        role="combobox"
        aria-expanded="true"
        aria-controls="vq-switcher-list"
        onChange={(e) => setQuery(e.target.value)}
      />
      <ul
        ref={list}
        id="vq-switcher-list"
        role="listbox"
        className="vq-switcher-list"
        style={{ height: rows.getTotalSize() }}
      >
        {rows.getVirtualItems().map((row) => {
          const i = row.index;
          const item = itemAt(i);
          const common = {
            role: "option",
            "aria-selected": i === at,
            className: i === at ? "active" : undefined,
            style: { height: ROW_HEIGHT, transform: `translateY(${row.start}px)` },
            onMouseEnter: () => setAt(i),
            onClick: () => choose(i),
          } as const;
          if (!item)
            return (
              <li key="search" {...common}>
                {query.trim() === "" && <span className="vq-hint">{SEARCH.recentHeading} · </span>}
                {searchEntry}
              </li>
            );
          return (
            <li key={item.kind === "person" ? "p:" + item.member.user.id : item.channel.id} {...common}>
              {item.kind === "person" ? (
                <>
                  <b>{item.member.user.display_name}</b> <span className="vq-hint">@{item.member.user.username}</span>
                </>
              ) : (
                <>
                  {item.channel.kind === "dm" ? "@" : "#"} {item.title}
                </>
              )}
            </li>
          );
        })}
      </ul>
      <ErrorLine text={error} />
      <p className="vq-hint">{SWITCHER.keys}</p>
    </Dialog>
  );
}
