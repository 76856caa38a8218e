// The settings' permissions tab: the channel's own overwrites, and making them the category's
// again where they differ.
import { useEffect, useState } from "react";
import { commands } from "../contract/commands";
import { useCategoryOverwrites } from "../data/channels";
import type { PermissionOverwrite, Uuid } from "../model/types";
import { errorText } from "../store/nav";
import { useStore } from "../store/store";
import { invokeAndApply, workspace } from "../store/workspace";
import { OverwriteEditor } from "./OverwriteEditor";
import { wireBits, type Bits } from "./overwrites";
import { sameOverwrites } from "./targets";
import { OVERWRITES, SETTINGS as T } from "./texts";

export function PermissionsTab({ channelId }: { channelId: string }) {
  const categoryId = useStore(workspace, (s) => s.channels[channelId]?.category_id ?? null);
  const { data: categoryOverwrites, error: categoryError } = useCategoryOverwrites(categoryId);
  const [overwrites, setOverwrites] = useState<PermissionOverwrite[] | null>(null);
  const [note, setNote] = useState<string | null>(null);

  useEffect(() => {
    commands
      .list_overwrites({ channelId })
      .then(setOverwrites)
      .catch((e: unknown) => setNote(errorText(e)));
  }, [channelId]);

  const save = async (kind: PermissionOverwrite["kind"], targetId: Uuid, bits: Bits) => {
    const wire = wireBits(bits);
    if (wire.allow === 0 && wire.deny === 0) {
      await commands.delete_overwrite({ channelId, kind, targetId });
      return null;
    }
    await commands.set_overwrite({ channelId, kind, targetId, ...wire });
    return { kind, target_id: targetId, ...wire };
  };

  return (
    <div role="tabpanel" aria-label={T.permissions}>
      <OverwriteEditor overwrites={overwrites} onChange={setOverwrites} save={save} />
      {overwrites && categoryOverwrites && !sameOverwrites(overwrites, categoryOverwrites) && (
        <button
          type="button"
          onClick={() => {
            invokeAndApply("update_channel", { channelId, req: { sync_permissions: true } })
              .then(() => {
                setOverwrites(categoryOverwrites);
                setNote(T.saved);
              })
              .catch((e: unknown) => setNote(errorText(e)));
          }}
        >
          {OVERWRITES.syncCategory}
        </button>
      )}
      {(note ?? categoryError) && <p role="status">{note ?? categoryError}</p>}
    </div>
  );
}
