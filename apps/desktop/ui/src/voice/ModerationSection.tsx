import { useState } from "react";
import type { Uuid } from "../model/types";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { isModerator, moderationRights } from "../store/ranks";
import { removeFromRoom, setBlock, setModerator } from "./moderation";
import { blocksOf } from "./store";
import { V } from "./texts";

/** The participant menu's channel management part (`V.manage`), for those who may moderate the person. */
export function ModerationSection({
  channelId,
  userId,
  onDone,
}: {
  channelId: Uuid;
  userId: Uuid;
  onDone: () => void;
}) {
  const s = useStore(workspace, (x) => x);
  const [error, setError] = useState("");
  const [kick, setKick] = useState<"" | "asking" | "sending">("");
  const rights = moderationRights(s, s.channels[channelId], userId);
  if (!rights.voice && !rights.appoint) return null;
  const block = blocksOf(s.channelMod[channelId], userId);
  const run = (work: Promise<void>) => {
    setError("");
    work.catch((e: unknown) => setError(e instanceof Error ? e.message : String(e)));
  };
  const remove = () => {
    setKick("sending");
    setError("");
    removeFromRoom(channelId, userId).then(onDone, (e: unknown) => {
      setKick("");
      setError(e instanceof Error ? e.message : String(e));
    });
  };
  return (
    <fieldset className="qv-mod">
      <legend>{V.manage}</legend>
      {rights.voice && (
        <>
          <label>
            <input
              type="checkbox"
              checked={block.mic}
              onChange={() => run(setBlock(channelId, userId, { mic: !block.mic }))}
            />
            {V.forceMic} <span className="qv-hint">{V.toEveryone}</span>
          </label>
          <label>
            <input
              type="checkbox"
              checked={block.camera}
              onChange={() => run(setBlock(channelId, userId, { camera: !block.camera }))}
            />
            {V.forceCamera} <span className="qv-hint">{V.toEveryone}</span>
          </label>
          <p className="qv-hint">{V.blockHint}</p>
          {kick === "asking" ? (
            <p>
              {V.kickQuestion}{" "}
              <button type="button" className="danger" onClick={remove}>
                {V.kick}
              </button>{" "}
              <button type="button" className="secondary" onClick={() => setKick("")}>
                {V.cancel}
              </button>
            </p>
          ) : (
            <button type="button" className="danger" disabled={kick === "sending"} onClick={() => setKick("asking")}>
              {kick === "sending" ? V.kicking : V.kick}
            </button>
          )}
        </>
      )}
      {rights.appoint && (
        <label>
          <input
            type="checkbox"
            checked={isModerator(s, channelId, userId)}
            onChange={(e) => run(setModerator(channelId, userId, e.currentTarget.checked))}
          />
          {V.appoint} <span className="qv-hint">{V.appointHint}</span>
        </label>
      )}
      {error && <p role="alert">{error}</p>}
    </fieldset>
  );
}
