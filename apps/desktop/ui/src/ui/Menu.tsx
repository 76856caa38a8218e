import { useEffect, useRef, useState, type RefObject } from "react";
import { createPortal } from "react-dom";
import { focusedNow, restoreFocus } from "./focus";

export interface MenuItem {
  key: string;
  label: string;
  run: () => void;
}

const DIALOGS = "[role=dialog], [role=alertdialog]";

/**
 * Closes a popup when a dialog opens while it shows: a dialog is never under a popup of the
 * page, nor do the popup's keys go on behind it. Dialogs already open, and the one the popup
 * itself sits in, do not count.
 */
export function useClosedByDialogs(open: boolean, host: RefObject<HTMLElement | null>, close: () => void): void {
  const onClose = useRef(close);
  onClose.current = close;
  useEffect(() => {
    if (!open) return;
    const before = new Set(document.querySelectorAll(DIALOGS));
    const watch = new MutationObserver(() => {
      const opened = [...document.querySelectorAll(DIALOGS)].some(
        (d) => !before.has(d) && !(host.current && d.contains(host.current)),
      );
      if (opened) onClose.current();
    });
    watch.observe(document.body, { childList: true, subtree: true });
    return () => watch.disconnect();
  }, [open, host]);
}

/**
 * A menu at a point of the window: arrow keys move, Enter runs, Escape or a press outside
 * closes it, and the focus goes back to what had it before. Mounted on the document body so that no scrolling list clips it.
 */
export function Menu({
  items,
  at,
  label,
  onClose,
}: {
  items: MenuItem[];
  at: { x: number; y: number };
  label: string;
  onClose: () => void;
}) {
  const box = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  const [opener] = useState(focusedNow);
  useClosedByDialogs(true, box, onClose);
  useEffect(() => {
    const el = box.current;
    el?.querySelector<HTMLButtonElement>("[role=menuitem]")?.focus();
    const outside = (e: MouseEvent) => {
      if (!el?.contains(e.target as Node)) close.current();
    };
    document.addEventListener("mousedown", outside);
    return () => {
      document.removeEventListener("mousedown", outside);
      restoreFocus(opener, el);
    };
  }, [opener]);
  const onKeyDown = (e: React.KeyboardEvent) => {
    const buttons = [...(box.current?.querySelectorAll<HTMLButtonElement>("[role=menuitem]") ?? [])];
    const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
    const move = e.key === "ArrowDown" ? 1 : e.key === "ArrowUp" ? -1 : 0;
    if (move !== 0 && buttons.length > 0) {
      e.preventDefault();
      buttons[(at + move + buttons.length) % buttons.length]!.focus();
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    }
  };
  const left = Math.max(0, Math.min(at.x, window.innerWidth - 220));
  const top = Math.max(0, Math.min(at.y, window.innerHeight - 40 * items.length - 16));
  return createPortal(
    <div ref={box} className="vq-menu" role="menu" aria-label={label} style={{ left, top }} onKeyDown={onKeyDown}>
      {items.map((item) => (
        <button
          key={item.key}
          type="button"
          role="menuitem"
          onClick={() => {
            onClose();
            item.run();
          }}
        >
          {item.label}
        </button>
      ))}
    </div>,
    document.body,
  );
}

/** A "⋯" button that opens a menu under itself. */
export function MenuButton({
  items,
  label,
  className,
  testId,
}: {
  items: MenuItem[];
  label: string;
  className?: string;
  testId?: string;
}) {
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  return (
    <>
      <button
        type="button"
        className={className}
        data-testid={testId}
        aria-label={label}
        aria-haspopup="menu"
        onClick={(e) => {
          const r = e.currentTarget.getBoundingClientRect();
          setAt({ x: r.left, y: r.bottom });
        }}
      >
        ⋯
      </button>
      {at && items.length > 0 && <Menu items={items} at={at} label={label} onClose={() => setAt(null)} />}
    </>
  );
}
