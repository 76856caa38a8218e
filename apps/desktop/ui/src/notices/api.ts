import { api, path } from "../contract/api";
import { commands } from "../contract/commands";
import { applyEvent } from "../store/workspace";
import type { Notice, NoticeRequest } from "./model";

// The notice resources, and the reload signal every change sends to the views.

export const syncNotices = () => applyEvent({ t: "notices_sync", d: null });

export const listNotices = (q: string, unread: boolean, offset: number) =>
  api<{ items?: Notice[]; has_more?: boolean } | null>("GET", "/notices", {
    query: { q: q || null, unread: unread || null, offset },
  }).then((p) => ({ items: Array.isArray(p?.items) ? p.items : [], has_more: p?.has_more === true }));

export const getNotice = (id: string) => api<Notice>("GET", path`/notices/${id}`);

export const markRead = (n: Notice) => api("PUT", path`/notices/${n.id}/read`, { body: { version: n.version } });

export const createNotice = (req: NoticeRequest) => api<Notice>("POST", "/notices", { body: req });

export const updateNotice = (n: Notice, req: NoticeRequest) =>
  api<Notice>("PATCH", path`/notices/${n.id}`, { query: { version: n.version }, body: req });

export const deleteNotice = (n: Notice) => api("DELETE", path`/notices/${n.id}`, { query: { version: n.version } });

export const unreadNotices = () =>
  api<{ count?: unknown } | null>("GET", "/notices/unread").then((r) => (typeof r?.count === "number" ? r.count : 0));

/** One request per saved attachment and notice version; a failure is forgotten so a later view retries. */
const cache = new Map<string, Promise<Uint8Array>>();
export function noticeImage(noticeId: string, version: number, attachmentId: string): Promise<Uint8Array> {
  const key = `${noticeId}:${version}:${attachmentId}`;
  let p = cache.get(key);
  if (!p) {
    p = commands.preview_document({ attachmentId, library: false, noticeId });
    p.catch(() => cache.delete(key));
    cache.set(key, p);
  }
  return p.then((b) => b.slice());
}
