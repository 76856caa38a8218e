import { IconButton } from "../ui/Button";
import { Menu, type MenuItem } from "../ui/Menu";
import type { RowMenu } from "./rowMenu";
import "./menus.css";

/** A row's menu button and, while it is open, the menu below the row. */
export function RowMenuButton({ label, menu, items }: { label: string; menu: RowMenu; items: MenuItem[] }) {
  return (
    <>
      <IconButton
        className="qm-menu-toggle"
        label={label}
        aria-haspopup="menu"
        aria-expanded={menu.open}
        onClick={(e) => {
          e.stopPropagation();
          menu.toggle();
        }}
      >
        ⋯
      </IconButton>
      {menu.open && <Menu className="qm-menu qm-menu-below" onClose={menu.close} items={items} />}
    </>
  );
}
