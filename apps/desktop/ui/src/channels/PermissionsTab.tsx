// The settings' permissions tab: the channel's own overwrites, and making them the category's
// again where they differ.
import { useState } from "react";
import {
  putChannelOverwrite,
  removeChannelOverwrite,
  showChannelOverwrites,
  useCategoryOverwrites,
  useChannelOverwrites,
} from "../data/channels";
import { errorText } from "../store/nav";
import { useStore } from "../store/store";
import { invokeAndApply, workspace } from "../store/workspace";
import { OverwriteEditor } from "./OverwriteEditor";
import { saveOverwrite, type OverwritePlace } from "./overwrites";
import { sameOverwrites } from "./targets";
import { OVERWRITES, SETTINGS as T } from "./texts";

const channelPlace = (channelId: string): OverwritePlace => ({
  put: (kind, target, wire) => putChannelOverwrite(channelId, kind, target, wire),
  remove: (kind, target) => removeChannelOverwrite(channelId, kind, target),
});

export function PermissionsTab({ channelId }: { channelId: string }) {
  const categoryId = useStore(workspace, (s) => s.channels[channelId]?.category_id ?? null);
  const { data: categoryOverwrites, error: categoryError } = useCategoryOverwrites(categoryId);
  const { data: overwrites, error: loadError } = useChannelOverwrites(channelId);
  const [note, setNote] = useState<string | null>(null);

  return (
    <div role="tabpanel" aria-label={T.permissions}>
      <OverwriteEditor
        overwrites={overwrites}
        onChange={(l) => showChannelOverwrites(channelId, l)}
        save={(kind, target, bits) => saveOverwrite(channelPlace(channelId), kind, target, bits)}
      />
      {overwrites && categoryOverwrites && !sameOverwrites(overwrites, categoryOverwrites) && (
        <button
          type="button"
          onClick={() => {
            invokeAndApply("update_channel", { channelId, req: { sync_permissions: true } })
              .then(() => {
                showChannelOverwrites(channelId, categoryOverwrites);
                setNote(T.saved);
              })
              .catch((e: unknown) => setNote(errorText(e)));
          }}
        >
          {OVERWRITES.syncCategory}
        </button>
      )}
      {(note ?? loadError ?? categoryError) && <p role="status">{note ?? loadError ?? categoryError}</p>}
    </div>
  );
}
