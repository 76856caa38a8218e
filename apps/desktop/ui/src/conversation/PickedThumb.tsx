import { useMemo } from "react";
import { commands } from "../contract/commands";
import { IMAGE_TYPES, PREVIEW_LIMIT } from "../model/preview";
import type { Pending } from "./sending";
import { useImageUrl, useNearView } from "./thumbnails";
import { Icon } from "../ui/icons";

/** Picked-file thumbnails load once within this many pixels of the view. */
const NEAR_PX = 100;

/** Whether a file not yet sent gets a thumbnail: an image of a shown type, up to the preview limit. */
export const thumbnailed = (f: Pick<Pending, "size" | "content_type">) =>
  f.size <= PREVIEW_LIMIT && IMAGE_TYPES.includes(f.content_type.toLowerCase());

/**
 * The thumbnail of a file waiting to be sent: a picked image read through the native side, a
 * pasted one from the bytes the page holds; any other file, or a failed read, shows the file
 * icon.
 */
export function PickedThumb({ file }: { file: Pending }) {
  const [ref, near] = useNearView<HTMLSpanElement>(NEAR_PX);
  const shown = thumbnailed(file);
  const source = useMemo(
    () => ({ id: file.token, filename: file.name, size: file.size, content_type: file.content_type }),
    [file.token, file.name, file.size, file.content_type],
  );
  const load = useMemo(() => {
    const held = file.source;
    return held ? () => Promise.resolve(held) : () => commands.preview_picked({ token: file.token });
  }, [file.source, file.token]);
  const loaded = useImageUrl(source, near && shown, true, load);
  return (
    <span ref={ref} className="vq-picked-thumb" aria-hidden="true">
      {loaded && "url" in loaded ? <img src={loaded.url} alt="" /> : <Icon name="file" />}
    </span>
  );
}
