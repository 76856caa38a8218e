// Dragging participants: within one channel's list a drop reorders it; what a drag carries is
// read back by the lists of other voice channels, which move the person.
import type { DragEvent } from "react";
import type { Uuid } from "../model/types";
import { reordered, setOrder } from "./store";
import { V } from "./texts";

/** What a dragged participant carries: the user id. */
export const DRAG_TYPE = "application/x-qm-voice-user";

/** Drag handlers that reorder one channel's list by dropping a person onto another's place. */
export function reorderDrag(channelId: Uuid, shown: readonly Uuid[], id: Uuid) {
  return {
    draggable: true,
    title: V.dragHint,
    onDragStart: (e: DragEvent) => {
      e.dataTransfer.setData(DRAG_TYPE, JSON.stringify({ channelId, userId: id }));
      e.dataTransfer.effectAllowed = "move";
    },
    onDragOver: (e: DragEvent) => {
      if (e.dataTransfer.types.includes(DRAG_TYPE)) e.preventDefault();
    },
    onDrop: (e: DragEvent) => {
      const d = readDrag(e);
      if (!d || d.channelId !== channelId) return;
      e.preventDefault();
      setOrder(channelId, reordered(shown, d.userId, id));
    },
  };
}

export function readDrag(e: DragEvent): { channelId: Uuid; userId: Uuid } | null {
  try {
    const d = JSON.parse(e.dataTransfer.getData(DRAG_TYPE)) as { channelId?: unknown; userId?: unknown };
    return typeof d.channelId === "string" && typeof d.userId === "string"
      ? { channelId: d.channelId, userId: d.userId }
      : null;
  } catch {
    return null;
  }
}
