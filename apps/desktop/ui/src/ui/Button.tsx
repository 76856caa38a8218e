import type { ButtonHTMLAttributes, ReactNode } from "react";
import { KIT } from "./texts";
import "./ui.css";

type Props = Omit<ButtonHTMLAttributes<HTMLButtonElement>, "type"> & { submit?: boolean };

function classes(...names: (string | false | undefined)[]): string | undefined {
  const out = names.filter(Boolean).join(" ");
  return out === "" ? undefined : out;
}

/** A push button; `primary` marks the one action a view or dialog is for. */
export function Button({ primary, submit, className, ...rest }: Props & { primary?: boolean }) {
  return <button type={submit ? "submit" : "button"} className={classes(primary && "primary", className)} {...rest} />;
}

/** A button drawn as an icon alone; its label names it for the screen reader and the tooltip. */
export function IconButton({ label, className, children, ...rest }: Props & { label: string; children: ReactNode }) {
  return (
    <Button className={classes("qm-icon-button", className)} aria-label={label} title={label} {...rest}>
      {children}
    </Button>
  );
}

/**
 * The row of buttons that ends a dialog: cancel, then the action it asks for. In a form the
 * action is its submit button (`onConfirm` absent), so Enter in a field takes it too.
 */
export function ConfirmFooter({
  action,
  onConfirm,
  onCancel,
  busy,
  ready = true,
  cancel = KIT.cancel,
}: {
  action: string;
  /** The cancel button's word where closing no longer undoes anything (KIT.close once a step is done). */
  cancel?: string;
  onConfirm?: () => void;
  onCancel: () => void;
  busy?: boolean;
  ready?: boolean;
}) {
  return (
    <footer className="qm-confirm">
      <Button className="secondary" disabled={busy} onClick={onCancel}>
        {cancel}
      </Button>
      <Button primary submit={!onConfirm} disabled={busy || !ready} onClick={onConfirm}>
        {action}
      </Button>
    </footer>
  );
}
