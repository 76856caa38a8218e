import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { Boundary } from "./Boundary";
import { focusables, focusedNow, restoreFocus, trapTab } from "./focus";
import { KIT } from "./texts";
import "./ui.css";

/** The dialogs open now, innermost last. */
const stack: HTMLElement[] = [];

/**
 * A modal dialog named by its title. Tab stays inside it, Escape closes it (only the innermost
 * one, when dialogs stack), and the focus goes back where it was when it closes.
 *
 * A plain dialog draws its own content and closes on a press beside it; its first enabled control
 * takes the focus. A `form` dialog shows the title as its heading with a close button, keeps its
 * content inside a failure boundary, and stays open on a press beside it, so that a stray click
 * never throws away what was typed; the dialog itself takes the focus. `className` draws a plain
 * dialog other than as the standard box (the quick switcher's bar, a profile at the window's
 * edge), and `data` marks it for what it shows.
 */
export function Dialog({
  title,
  onClose,
  children,
  form,
  wide,
  className = "vq-dialog",
  data,
}: {
  title: string;
  onClose: () => void;
  children: ReactNode;
  form?: boolean;
  wide?: boolean;
  className?: string;
  data?: Record<`data-${string}`, string>;
}) {
  const box = useRef<HTMLDivElement>(null);
  const headingId = useId();
  const [opener] = useState(focusedNow);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const el = box.current;
    // a menu item that opened the dialog is gone by now, and the menu gave the focus back to its button
    const from = opener?.isConnected ? opener : focusedNow();
    if (form) el?.focus();
    else if (el) focusables(el)[0]?.focus();
    if (el) stack.push(el);
    // A control that had the focus and went away (a button the dialog replaced after a press)
    // leaves the focus on the page's body: the innermost dialog still takes Escape and Tab.
    const stray = (e: KeyboardEvent) => {
      if (!el || stack[stack.length - 1] !== el) return;
      if (e.target !== document.body && e.target !== document.documentElement) return;
      if (e.key === "Escape") {
        e.preventDefault();
        close.current();
      } else if (e.key === "Tab") {
        e.preventDefault();
        (focusables(el)[0] ?? el).focus();
      }
    };
    document.addEventListener("keydown", stray);
    return () => {
      document.removeEventListener("keydown", stray);
      if (el) stack.splice(stack.indexOf(el), 1);
      restoreFocus(from, el);
    };
  }, [form, opener]);
  const body = (
    <div
      ref={box}
      tabIndex={-1}
      className={form ? `vq-dialog qw-dialog${wide ? " qw-wide" : ""}` : className}
      role="dialog"
      aria-modal="true"
      {...data}
      {...(form ? { "aria-labelledby": headingId } : { "aria-label": title })}
      onKeyDown={(e) => {
        if (box.current && trapTab(box.current, e)) e.preventDefault();
        if (e.key !== "Escape") return;
        e.preventDefault();
        e.stopPropagation();
        onClose();
      }}
    >
      {form ? (
        <>
          <header className="qw-dialog-head">
            <h2 id={headingId}>{title}</h2>
            <button type="button" className="qw-close" aria-label={KIT.close} onClick={onClose}>
              ×
            </button>
          </header>
          <Boundary>{children}</Boundary>
        </>
      ) : (
        children
      )}
    </div>
  );
  return createPortal(
    form ? (
      <div className="vq-backdrop qw-backdrop">{body}</div>
    ) : (
      <div className="vq-overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
        {body}
      </div>
    ),
    document.body,
  );
}
