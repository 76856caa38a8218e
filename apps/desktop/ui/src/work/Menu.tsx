// A small pop-up menu of actions; choosing one closes it.
export interface MenuItem {
  label: string;
  run: () => void;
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
        .map((i) => (
          <li key={i.label} role="none">
            <button
              type="button"
              role="menuitem"
              onClick={() => {
                close();
                i.run();
              }}
            >
              {i.label}
            </button>
          </li>
        ))}
    </ul>
  );
}
