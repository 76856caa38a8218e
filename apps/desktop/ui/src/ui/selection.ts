// A text box's selection placed as soon as the render that changes its text is in the page,
// before the next key reaches the box: placed a frame later, it would move the caret back over
// what the user typed meanwhile, and the rest of the typing would land in the wrong place.
import { useLayoutEffect, useRef, type RefObject } from "react";

type Wanted = { start: number; end: number; focus: boolean };

/**
 * Returns `select(start, end, {focus, now})`: the box's selection once its changed text has
 * been rendered, or at once with `now` (for a change that renders nothing new).
 */
export function useSelectionAfterRender(box: RefObject<HTMLTextAreaElement | null>) {
  const wanted = useRef<Wanted | null>(null);
  useLayoutEffect(() => {
    const want = wanted.current;
    const el = box.current;
    if (!want || !el) return;
    wanted.current = null;
    if (want.focus) el.focus();
    el.setSelectionRange(want.start, want.end);
  });
  return (start: number, end: number, options: { focus?: boolean; now?: boolean } = {}) => {
    const want = { start, end, focus: options.focus ?? false };
    const el = box.current;
    if (!options.now || !el) {
      wanted.current = want;
      return;
    }
    if (want.focus) el.focus();
    el.setSelectionRange(start, end);
  };
}
