// Dragging channel rows of the sidebar onto its sections: a place accepts a channel only when
// the drop would change something the user may change. The changes are shown once the server
// took them; a refused one leaves the channel where it was and says why in the toast line.
import type { DragEvent } from "react";
import { errorText } from "../contract/errors";
import { has, hasAny, toPermissions } from "../model/permissions";
import type { Channel, Uuid } from "../model/types";
import { createStore, useStore } from "../store/store";
import { applyEvent, myPermissions, workspace } from "../store/workspace";
import { showToast } from "../store/toast";
import { putPlacement, setMembership } from "../data/channels";
import { archiveChannel, folderStore } from "../store/folders";
import {
  dropTargetOf,
  inCategory,
  planDrop,
  shownPosition,
  type DropPlan,
  type DropTarget,
  type PlacementBody,
} from "./channelDrop";
import type { SidebarSection } from "./sidebar";
import { DRAG } from "./texts";

/** The drag's own data type: other drags (files, voice participants) pass these places by. */
export const CHANNEL_DRAG_TYPE = "application/x-qm-channel";

/** The channel being dragged and the section key it hovers over. */
export const dragStore = createStore<{ channelId: Uuid | null; over: string | null }>({ channelId: null, over: null });

function planFor(channelId: Uuid, target: DropTarget): DropPlan | null {
  const s = workspace.get();
  const channel = s.channels[channelId];
  if (!channel) return null;
  return planDrop({
    channel,
    target,
    sections: s.sections,
    archived: !!folderStore.get().usage[channelId]?.archived,
    mayPlace:
      hasAny(myPermissions(s), ["MANAGE_CHANNELS", "ADMINISTRATOR"]) ||
      has(toPermissions(channel.my_permissions), "MANAGE_CHANNELS"),
    categoryChannels: target.kind === "category" ? inCategory(s.channels, target.categoryId) : undefined,
  });
}

/**
 * Moves the channel into a category. The answer, when it is the channel, is taken as it is;
 * otherwise the channel shows at its drop place until the server announces the new positions.
 */
async function place(channel: Channel, body: PlacementBody): Promise<void> {
  const placed = await putPlacement(channel.id, body);
  const current = workspace.get().channels[channel.id] ?? channel;
  const next = placed
    ? { ...current, ...placed, membership: placed.membership ?? current.membership }
    : {
        ...current,
        category_id: body.category_id,
        position: body.category_id
          ? shownPosition(inCategory(workspace.get().channels, body.category_id), channel.id, body)
          : current.position,
      };
  applyEvent({ t: "channel_upsert", d: next });
}

/** Carries out a drop; a failure shows in the toast line. */
async function dropChannel(channelId: Uuid, target: DropTarget): Promise<void> {
  const plan = planFor(channelId, target);
  const channel = workspace.get().channels[channelId];
  if (!plan || !channel) return;
  try {
    if (plan.placement) await place(channel, plan.placement);
    if (plan.membership) await setMembership(channelId, plan.membership);
    if (plan.unarchive) archiveChannel(channelId, false);
  } catch (e) {
    showToast({ text: DRAG.failed(channel.name, errorText(e)) });
  }
}

const dragged = (e: DragEvent) => (e.dataTransfer.types.includes(CHANNEL_DRAG_TYPE) ? dragStore.get().channelId : null);

/** What makes a channel row draggable. */
export function dragRow(channel: Channel) {
  if (channel.kind === "dm") return {};
  return {
    draggable: true,
    onDragStart: (e: DragEvent) => {
      e.dataTransfer.setData(CHANNEL_DRAG_TYPE, channel.id);
      e.dataTransfer.effectAllowed = "move";
      dragStore.set({ channelId: channel.id, over: null });
    },
    onDragEnd: () => dragStore.set({ channelId: null, over: null }),
  };
}

/**
 * The handlers of a section as a drop place. Over a channel row of a category the drop goes
 * before that row, or after it in the row's lower half.
 */
export function useDropPlace(g: SidebarSection) {
  const sections = useStore(workspace, (s) => s.sections);
  const over = useStore(dragStore, (s) => s.over === g.key && s.channelId !== null);
  const base = dropTargetOf(g, sections);
  const targetAt = (e: DragEvent): DropTarget | null => {
    if (!base || base.kind !== "category") return base;
    const row = (e.target as Element).closest<HTMLElement>("[data-channel-id]");
    const anchorId = row?.dataset.channelId;
    if (!row || !anchorId) return base;
    const r = row.getBoundingClientRect();
    return { ...base, anchorId, after: e.clientY > r.top + r.height / 2 };
  };
  if (!base) return { over: false, handlers: {} };
  return {
    over,
    handlers: {
      onDragOver: (e: DragEvent) => {
        const id = dragged(e);
        const target = targetAt(e);
        if (!id || !target || !planFor(id, target)) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = "move";
        if (dragStore.get().over !== g.key) dragStore.set({ over: g.key });
      },
      onDragLeave: (e: DragEvent) => {
        const to = e.relatedTarget as Node | null;
        if (to && (e.currentTarget as Node).contains(to)) return;
        if (dragStore.get().over === g.key) dragStore.set({ over: null });
      },
      onDrop: (e: DragEvent) => {
        const id = dragged(e);
        const target = targetAt(e);
        dragStore.set({ channelId: null, over: null });
        if (!id || !target) return;
        e.preventDefault();
        void dropChannel(id, target);
      },
    },
  };
}
