// Opens the media room: the adapter of the media server's client library, loaded when a room is
// first joined, or the browser tests' own room.
import type { MediaRoom } from "../model/media";

/** Browser tests put a factory here before the page loads; the page itself never sets it. */
interface TestSeam {
  __qmTestMediaRoom?: () => MediaRoom;
}

export async function createMediaRoom(): Promise<MediaRoom> {
  const seam = (globalThis as TestSeam).__qmTestMediaRoom;
  if (typeof seam === "function") return seam();
  const { livekitRoom } = await import("./livekit");
  return livekitRoom();
}
