// The time a display counts from, read again every so often while it is shown: the seconds of a
// reconnection, the folding of idle channels, a person's local time.
import { useEffect, useState } from "react";
import { env } from "../store/workspace";

/** The page's clock, which tests may set. */
const pageClock = () => env.now();

/** The time in milliseconds (the page clock unless another is given), moving on every `ms`. */
export function useNow(ms: number, clock: () => number = pageClock): number {
  const [now, setNow] = useState(clock);
  useEffect(() => {
    const t = setInterval(() => setNow(clock()), ms);
    return () => clearInterval(t);
  }, [ms, clock]);
  return now;
}
