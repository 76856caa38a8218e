// The time a display counts from, read again every so often while it is shown: the seconds of a
// reconnection, the folding of idle channels, a person's local time, who is still typing, a
// transfer's fading, a live note's running time.
import { useEffect, useState } from "react";
import { env } from "../store/workspace";

/** The page's clock, which tests may set. */
const pageClock = () => env.now();

/**
 * The time in milliseconds (the page clock unless another is given), moving on every `ms`; while
 * `ms` is null it stands still, and it is read afresh as soon as it moves again.
 */
export function useNow(ms: number | null, clock: () => number = pageClock): number {
  const [now, setNow] = useState(clock);
  useEffect(() => {
    if (ms === null) return;
    setNow(clock());
    const t = setInterval(() => setNow(clock()), ms);
    return () => clearInterval(t);
  }, [ms, clock]);
  return now;
}
