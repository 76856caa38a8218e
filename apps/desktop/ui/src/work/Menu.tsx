import { useState, type ReactNode } from "react";

// A small pop-up menu of actions; choosing one closes it.
export interface MenuItem {
  label: string;
  /** absent for a heading over the items that follow */
  run?: () => void;
  shown?: boolean;
}

export function Menu({
  items,
  close,
  className = "qm-menu",
}: {
  items: MenuItem[];
  close: () => void;
  className?: string;
}) {
  return (
    <ul role="menu" className={className}>
      {items
        .filter((i) => i.shown !== false)
        .map(({ label, run }) =>
          run ? (
            <li key={label} role="none">
              <button
                type="button"
                role="menuitem"
                onClick={() => {
                  close();
                  run();
                }}
              >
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
export function MenuButton({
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
      <button type="button" className={className} aria-expanded={open} onClick={() => setOpen(!open)} {...attrs}>
        {children}
      </button>
      {open && <Menu className="qm-menu qm-menu-down" close={() => setOpen(false)} items={items} />}
    </>
  );
}
