// Keyboard focus inside a popup: what can take it, and moving it round within the popup.

const FOCUSABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[contenteditable=true]",
  "[tabindex]:not([tabindex='-1'])",
].join(", ");

/** The elements inside `box` that Tab reaches, in document order. */
export function focusables(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((e) => !e.closest("[inert]"));
}

/**
 * Keeps Tab and Shift+Tab inside `box`: from the last element Tab goes to the first, from the
 * first (or from the box itself) Shift+Tab goes to the last. Returns whether it moved the focus.
 * A key pressed in a popup opened over this one (mounted elsewhere in the document) is left alone.
 */
export function trapTab(box: HTMLElement, e: { key: string; shiftKey: boolean; target: EventTarget | null }): boolean {
  if (e.key !== "Tab" || !(e.target instanceof Node) || !box.contains(e.target)) return false;
  const all = focusables(box);
  if (all.length === 0) {
    box.focus();
    return true;
  }
  const first = all[0]!;
  const last = all[all.length - 1]!;
  const active = document.activeElement;
  if (e.shiftKey && (active === first || active === box)) {
    last.focus();
    return true;
  }
  if (!e.shiftKey && active === last) {
    first.focus();
    return true;
  }
  return false;
}

/** What has the focus now, to be given back later by `restoreFocus`. */
export function focusedNow(): HTMLElement | null {
  return document.activeElement instanceof HTMLElement ? document.activeElement : null;
}

/**
 * Gives the focus back to what had it when a popup opened, once the popup is gone, unless the
 * user has meanwhile put it somewhere else outside the popup.
 */
export function restoreFocus(before: HTMLElement | null, box: HTMLElement | null): void {
  const now = document.activeElement;
  const inside = now !== null && box !== null && box.contains(now);
  if (before?.isConnected && !box?.contains(before) && (now === null || now === document.body || inside))
    before.focus();
}
