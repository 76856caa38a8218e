import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { errorText } from "../contract/errors";
import { useStore } from "../store/store";
import { hiddenStore, invokeAndApply, select, workspace } from "../store/workspace";
import { dmWith, switcherItems, type SwitcherItem } from "./switcher";
import { SWITCHER, T } from "./texts";

export const QUICK_SWITCHER = { kind: "quickSwitcher" } as const;

export const isSwitcherOpen = (modal: unknown) =>
  !!modal && typeof modal === "object" && (modal as { kind?: unknown }).kind === QUICK_SWITCHER.kind;

export function toggleSwitcher(): void {
  workspace.set((s) => ({ modal: isSwitcherOpen(s.modal) ? null : QUICK_SWITCHER }));
}

const close = () => workspace.set({ modal: null });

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
  const channels = useStore(workspace, (s) => s.channels);
  const members = useStore(workspace, (s) => s.members);
  const reads = useStore(workspace, (s) => s.reads);
  const me = useStore(workspace, (s) => s.me);
  const hidden = useStore(hiddenStore, (s) => s.upTo);
  const [query, setQuery] = useState("");
  const [at, setAt] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const items = useMemo(
    () => switcherItems({ channels, members, reads, hidden, meId: me?.user.id ?? null, me: me?.user ?? null }, query),
    [channels, members, reads, hidden, me, query],
  );
  useEffect(() => field.current?.focus(), []);
  useEffect(() => setAt(0), [query]);

  const choose = (item: SwitcherItem | undefined) => {
    if (item) openItem(item).catch((e: unknown) => setError(errorText(e)));
  };
  const onKeyDown = (e: KeyboardEvent) => {
    const move = e.key === "ArrowDown" ? 1 : e.key === "ArrowUp" ? -1 : 0;
    if (move !== 0 && items.length > 0) {
      e.preventDefault();
      setAt((i) => (i + move + items.length) % items.length);
    } else if (e.key === "Enter") {
      e.preventDefault();
      choose(items[at]);
    } else if (e.key === "Escape") {
      e.preventDefault();
      close();
    }
  };

  return (
    <div className="vq-overlay" onMouseDown={(e) => e.target === e.currentTarget && close()}>
      <div className="vq-switcher" role="dialog" aria-modal="true" aria-label={T.search} onKeyDown={onKeyDown}>
        <input
          ref={field}
          value={query}
          placeholder={T.search}
          aria-label={T.search}
          role="combobox"
          aria-expanded="true"
          aria-controls="vq-switcher-list"
          onChange={(e) => setQuery(e.target.value)}
        />
        <ul id="vq-switcher-list" role="listbox">
          {items.map((item, i) => (
            <li
              key={item.kind === "person" ? "p:" + item.member.user.id : item.channel.id}
              role="option"
              aria-selected={i === at}
              className={i === at ? "active" : undefined}
              onMouseEnter={() => setAt(i)}
              onClick={() => choose(item)}
            >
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
          ))}
        </ul>
        {error && (
          <p className="vq-error" role="alert">
            {error}
          </p>
        )}
        <p className="vq-hint">{SWITCHER.keys}</p>
      </div>
    </div>
  );
}
