// Opens the media room: the browser tests' own room; the native engine's room in the desktop
// window, whose web engine has no peer connections; else the adapter of the media server's
// client library, loaded when a room is first joined.
import { insideShell } from "../contract/bridge";
import type { MediaRoom } from "../model/media";
import { nativeRoom } from "./native";

/** Browser tests put a factory here before the page loads; the page itself never sets it. */
interface TestSeam {
  __qmTestMediaRoom?: () => MediaRoom;
}

/** Whether rooms go through the native engine: the page cannot make peer connections itself. */
export const usesNativeMedia = () => typeof RTCPeerConnection === "undefined" && insideShell();

export async function createMediaRoom(): Promise<MediaRoom> {
  const seam = (globalThis as TestSeam).__qmTestMediaRoom;
  if (typeof seam === "function") return seam();
  if (usesNativeMedia()) return nativeRoom();
  const { livekitRoom } = await import("./livekit");
  return livekitRoom();
}
