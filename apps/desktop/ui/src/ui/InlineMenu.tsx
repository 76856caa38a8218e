// A small menu of actions drawn in place, below its row or its button; choosing one closes it.
// Its items may carry headings and hide themselves. (The menu at a point of the window, with
// its keys, is Menu.tsx.)
import { useState, type ReactNode } from "react";
import { Icon } from "./icons";
import "./ui.css";

export interface InlineItem {
  label: string;
  /** absent for a heading over the items that follow */
  run?: () => void;
  shown?: boolean;
  disabled?: boolean;
  /** A setting's item: checked or not, shown with a check mark. */
  checked?: boolean;
}

/** The menu; choosing an item or Escape closes it. */
export function InlineMenu({
  items,
  close,
  className = "qm-menu",
}: {
  items: InlineItem[];
  close: () => void;
  className?: string;
}) {
  return (
    <ul role="menu" className={className} onKeyDown={(e) => e.key === "Escape" && close()}>
      {items
        .filter((i) => i.shown !== false)
        .map(({ label, run, disabled, checked }) =>
          run ? (
            <li key={label} role="none">
              <button
                type="button"
                role={checked === undefined ? "menuitem" : "menuitemcheckbox"}
                aria-checked={checked}
                disabled={disabled}
                onClick={() => {
                  close();
                  run();
                }}
              >
                {checked && (
                  <>
                    <Icon name="check" />{" "}
                  </>
                )}
                {label}
              </button>
            </li>
          ) : (
            <li key={label} role="presentation" className="qm-hint">
              {label}
            </li>
          ),
        )}
    </ul>
  );
}

/** A button that drops its menu down below it. */
export function InlineMenuButton({
  children,
  items,
  className,
  ...attrs
}: {
  children: ReactNode;
  items: InlineItem[];
  className?: string;
} & Record<`data-${string}` | "aria-label", string | undefined>) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" className={className} aria-expanded={open} onClick={() => setOpen(!open)} {...attrs}>
        {children}
      </button>
      {open && <InlineMenu className="qm-menu qm-menu-down" close={() => setOpen(false)} items={items} />}
    </>
  );
}
