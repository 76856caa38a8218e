// The one menu of actions: at a point of the window (a message's context menu, a "⋯" button's
// menu) or in place, under or over its row or button. Arrow keys move among its items, choosing
// one closes it, Escape closes it, and the focus goes back to what had it before.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";
import { focusedNow, restoreFocus } from "./focus";
import { Icon } from "./icons";
import "./ui.css";

export interface MenuItem {
  label: string;
  /** Tells items apart whose labels are the same; the label otherwise. */
  key?: string;
  /** Absent for a heading over the items that follow. */
  run?: () => void;
  shown?: boolean;
  disabled?: boolean;
  /** A setting's item: checked or not, shown with a check mark. */
  checked?: boolean;
  /** A few smaller words after the label. */
  hint?: string;
}

const DIALOGS = "[role=dialog], [role=alertdialog]";
const ITEMS = "[role=menuitem]:not(:disabled), [role=menuitemcheckbox]:not(:disabled)";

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
 * Keeps a menu inside the window: one that runs past an edge moves back in (over its anchor if it
 * must), and only one taller than the window scrolls within itself. Measured after every render,
 * before it is painted, as its items may change while it shows.
 */
function useInsideWindow(box: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    el.style.transform = "";
    el.style.maxHeight = "";
    const tall = el.offsetHeight > window.innerHeight;
    if (tall) el.style.maxHeight = `${window.innerHeight}px`;
    el.style.overflowY = tall ? "auto" : "";
    const r = el.getBoundingClientRect();
    const dx = r.left < 0 ? -r.left : Math.min(0, window.innerWidth - r.right);
    const dy = r.top < 0 ? -r.top : Math.min(0, window.innerHeight - r.bottom);
    if (dx !== 0 || dy !== 0) el.style.transform = `translate(${dx}px, ${dy}px)`;
  });
}

/**
 * The menu. With `at` it shows at that point of the window, mounted on the document body so that
 * no scrolling list clips it, and a press anywhere outside it closes it. Without, it shows in
 * place with `className`; a press outside is then its owner's to handle (a row of people takes
 * presses of its own, and its toggle opens and closes the menu). `children` are settings shown
 * above the items (a checkbox, a choice of language) that change without closing the menu.
 */
export function Menu({
  items,
  onClose,
  label,
  at,
  className = "qm-menu",
  children,
}: {
  items: MenuItem[];
  onClose: () => void;
  label?: string;
  at?: { x: number; y: number };
  className?: string;
  children?: ReactNode;
}) {
  const box = useRef<HTMLUListElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  const [opener] = useState(focusedNow);
  const atPoint = at !== undefined;
  useClosedByDialogs(true, box, onClose);
  useInsideWindow(box);
  useEffect(() => {
    const el = box.current;
    el?.querySelector<HTMLButtonElement>(ITEMS)?.focus();
    const outside = (e: MouseEvent) => {
      if (!el?.contains(e.target as Node)) close.current();
    };
    if (atPoint) document.addEventListener("mousedown", outside);
    return () => {
      document.removeEventListener("mousedown", outside);
      restoreFocus(opener, el);
    };
  }, [opener, atPoint]);
  const onKeyDown = (e: React.KeyboardEvent) => {
    const buttons = [...(box.current?.querySelectorAll<HTMLButtonElement>(ITEMS) ?? [])];
    const now = buttons.indexOf(document.activeElement as HTMLButtonElement);
    const move = e.key === "ArrowDown" ? 1 : e.key === "ArrowUp" ? -1 : 0;
    if (move !== 0 && buttons.length > 0) {
      e.preventDefault();
      buttons[(now + move + buttons.length) % buttons.length]!.focus();
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    }
  };
  const shown = items.filter((i) => i.shown !== false);
  const style = at && {
    left: Math.max(0, Math.min(at.x, window.innerWidth - 220)),
    top: Math.max(0, Math.min(at.y, window.innerHeight - 40 * shown.length - 16)),
  };
  const menu = (
    <ul
      ref={box}
      role="menu"
      aria-label={label}
      className={atPoint ? "qm-menu qm-menu-at" : className}
      style={style}
      onKeyDown={onKeyDown}
    >
      {children && (
        <li role="none" className="qm-menu-controls">
          {children}
        </li>
      )}
      {shown.map(({ key, label: text, run, disabled, checked, hint }) =>
        run ? (
          <li key={key ?? text} role="none">
            <button
              type="button"
              role={checked === undefined ? "menuitem" : "menuitemcheckbox"}
              aria-checked={checked}
              disabled={disabled}
              onClick={() => {
                onClose();
                run();
              }}
            >
              {checked && (
                <>
                  <Icon name="check" />{" "}
                </>
              )}
              {text}
              {hint && (
                <>
                  {" "}
                  <small>{hint}</small>
                </>
              )}
            </button>
          </li>
        ) : (
          <li key={key ?? text} role="presentation" className="qm-hint">
            {text}
          </li>
        ),
      )}
    </ul>
  );
  return atPoint ? createPortal(menu, document.body) : menu;
}

/** A "⋯" button that opens its menu at the button's lower left corner. */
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

/** A button that drops its menu down below it; pressing it again closes the menu. */
export function MenuDropButton({
  children,
  items,
  className,
  ...attrs
}: {
  children: ReactNode;
  items: MenuItem[];
  className?: string;
} & Record<`data-${string}` | "aria-label", string | undefined>) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        type="button"
        className={className}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        {...attrs}
      >
        {children}
      </button>
      {open && <Menu className="qm-menu qm-menu-down" onClose={() => setOpen(false)} items={items} />}
    </>
  );
}
