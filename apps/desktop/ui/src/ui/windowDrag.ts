import type { MouseEvent } from "react";
import { windowControls } from "../contract/shell";

const CONTROL = "button, a, input, textarea, select, label, [role='button'], [role='menu']";

/**
 * The props that make an element move the frameless window: a left press on it, outside its
 * buttons, fields and links, hands the move to the shell.
 */
export const windowDrag = {
  "data-drag-region": "",
  onMouseDown(e: MouseEvent<HTMLElement>) {
    if (e.button !== 0 || (e.target as Element).closest(CONTROL)) return;
    void windowControls.startDragging().catch(() => {});
  },
} as const;
