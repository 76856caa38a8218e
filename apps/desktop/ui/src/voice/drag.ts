// Dragging participants: within one channel's list a drop reorders it; a person dropped onto
// another voice channel's sidebar entry (its row or its list) is moved there.
import { useEffect, type DragEvent, type RefObject } from "react";
import type { Uuid } from "../model/types";
import { dropInto } from "./move";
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
      const d = readDrag(e.dataTransfer);
      if (!d || d.channelId !== channelId) return;
      e.preventDefault();
      setOrder(channelId, reordered(shown, d.userId, id));
    },
  };
}

export function readDrag(data: DataTransfer | null): { channelId: Uuid; userId: Uuid } | null {
  try {
    const d = JSON.parse(data?.getData(DRAG_TYPE) ?? "") as { channelId?: unknown; userId?: unknown };
    return typeof d.channelId === "string" && typeof d.userId === "string"
      ? { channelId: d.channelId, userId: d.userId }
      : null;
  } catch {
    return null;
  }
}

/** Marks the sidebar entry a person is being dragged over. */
const HOVER_CLASS = "qv-drop";

/**
 * Makes the sidebar entry that holds `inside` (the voice channel's row and, below it, its
 * participants) take people dragged from another voice channel, so an empty channel is a
 * target too. Listening on the entry itself leaves the rows' own drag handlers untouched:
 * drops from this channel are left to them.
 */
export function useChannelDrop(inside: RefObject<HTMLElement | null>, channelId: Uuid): void {
  useEffect(() => {
    // only ever the list's own entry, never a section or the sidebar around it
    const entry = inside.current?.parentElement;
    if (entry?.tagName !== "LI") return;
    const carries = (e: globalThis.DragEvent) => !!e.dataTransfer?.types.includes(DRAG_TYPE);
    const over = (e: globalThis.DragEvent) => {
      if (!carries(e)) return;
      e.preventDefault();
      entry.classList.add(HOVER_CLASS);
    };
    const out = (e: globalThis.DragEvent) => {
      if (!entry.contains(e.relatedTarget as Node | null)) entry.classList.remove(HOVER_CLASS);
    };
    const drop = (e: globalThis.DragEvent) => {
      entry.classList.remove(HOVER_CLASS);
      const d = readDrag(e.dataTransfer);
      if (!d || d.channelId === channelId) return;
      e.preventDefault();
      void dropInto(d.channelId, d.userId, channelId);
    };
    entry.addEventListener("dragover", over);
    entry.addEventListener("dragleave", out);
    entry.addEventListener("drop", drop);
    return () => {
      entry.removeEventListener("dragover", over);
      entry.removeEventListener("dragleave", out);
      entry.removeEventListener("drop", drop);
      entry.classList.remove(HOVER_CLASS);
    };
  }, [inside, channelId]);
}
