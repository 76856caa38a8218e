// The frame of a right-hand panel: its title, subtitle, optional menu and close button.
import { MenuButton, type MenuItem } from "../ui/Menu";
import { closePanel } from "../store/workspace";
import { T } from "./texts";
import { Icon, type IconName } from "../ui/icons";

export function PanelFrame({
  name,
  title,
  icon,
  subtitle,
  menu,
  children,
}: {
  name: string;
  title: string;
  /** A mark drawn before the title, not part of the panel's name. */
  icon?: IconName;
  subtitle: string;
  menu?: MenuItem[];
  children: React.ReactNode;
}) {
  return (
    <aside className="vq-panel" data-testid="panel" data-panel={name} aria-label={title}>
      <header className="vq-panel-head">
        <div>
          <h2>
            {icon && <Icon name={icon} />}
            {title}
          </h2>
          <p className="vq-hint">{subtitle}</p>
        </div>
        {menu && <MenuButton items={menu} label={T.more} />}
        <button type="button" aria-label={T.close} onClick={closePanel}>
          ×
        </button>
      </header>
      {children}
    </aside>
  );
}
