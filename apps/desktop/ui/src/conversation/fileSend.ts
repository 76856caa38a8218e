// Sending picked and pasted files: tokens for page-held files, photo batches, and the
// native side's send in either mode.
import { postMessage } from "../data/conversation";
import { commands, pasteFile } from "../contract/commands";
import { createStore } from "../store/store";
import type { Uuid } from "../model/types";
import { forSession } from "../store/workspace";
import { photoBatches, splitTokens, type Mode, type Pending } from "./sending";
import { T } from "./texts";

export interface SendTarget {
  channelId: Uuid;
  threadId: Uuid | null;
  alsoInChannel: boolean;
  replyTo: Uuid | null;
}

/** The upload limit of the server, read once per page; until then no limit is assumed. */
export const uploadLimit = createStore<{ bytes: number }>({ bytes: Number.MAX_SAFE_INTEGER });
let limitAsked = false;
export function loadUploadLimit(): void {
  if (limitAsked) return;
  limitAsked = true;
  commands.client_config().then(
    (c) => {
      if (typeof c.max_upload_bytes === "number" && c.max_upload_bytes > 0)
        uploadLimit.set({ bytes: c.max_upload_bytes });
    },
    () => console.warn("client config unavailable"),
  );
}

/** Gives every page-held file a native token, pasting it in order; answers the tokens it created. */
export async function ensureTokens(files: Pending[]): Promise<string[]> {
  const created: string[] = [];
  for (const f of files) {
    if (!f.source) continue;
    f.token = await pasteFile(f.name, f.content_type, f.source);
    f.source = undefined;
    created.push(f.token);
  }
  return created;
}

const forget = (tokens: string[]) => {
  if (tokens.length > 0) commands.forget_files({ tokens }).catch(() => {});
};

/** Sends the files through the native side; pasted tokens are released when that fails. */
export async function sendFiles(target: SendTarget, files: Pending[], mode: Mode, content: string): Promise<void> {
  let created: string[] = [];
  try {
    created = await ensureTokens(files);
    await forSession(
      commands.send_files({
        channelId: target.channelId,
        ...splitTokens(files, mode),
        mode,
        content,
        replyTo: target.replyTo,
        threadId: target.threadId,
        alsoInChannel: target.alsoInChannel,
      }),
    );
  } catch (e) {
    forget(created);
    throw e;
  }
}

/** How far a photo send got: uploaded attachments by token, and the tokens whose message was posted. */
export interface PhotoProgress {
  uploaded: Record<string, Uuid>;
  posted: Set<string>;
}

/**
 * Uploads the photos one by one and posts one message per batch of ten; only the first
 * batch carries the text and the reply. Photos uploaded by an earlier, failed attempt are
 * not uploaded again, and photos already posted are not posted again: the batches are cut
 * from what is left, whatever the user took out of the set meanwhile.
 */
export async function sendPhotos(
  target: SendTarget,
  files: Pending[],
  content: string,
  done: PhotoProgress,
  hooks: { progress: (text: string) => void; stopped: () => boolean },
): Promise<void> {
  const left = files.filter((f) => !done.posted.has(f.token));
  if (left.length < 1 || files.length > 100) throw new Error(T.photosRange);
  const check = () => {
    if (hooks.stopped()) throw new Error(T.photosStopped);
  };
  const uploadedCount = () => files.filter((f) => done.uploaded[f.token]).length;
  const postedCount = () => files.filter((f) => done.posted.has(f.token)).length;
  for (const [from, to] of photoBatches(left.length)) {
    const batch = left.slice(from, to);
    for (const f of batch) {
      if (done.uploaded[f.token] && !f.source) continue;
      check();
      hooks.progress(T.photoUploading(uploadedCount() + 1, files.length, f.name));
      const pasted = await ensureTokens([f]);
      try {
        done.uploaded[f.token] = await forSession(
          commands.upload_picked({ channelId: target.channelId, token: f.token }),
        );
      } finally {
        forget(pasted);
      }
    }
    check();
    hooks.progress(T.photoPosting(postedCount(), files.length));
    const first = done.posted.size === 0;
    await postMessage(target.channelId, {
      content: first ? content : "",
      attachment_ids: batch.map((f) => done.uploaded[f.token]!),
      reply_to: first ? target.replyTo : null,
      thread_id: target.threadId,
      also_in_channel: target.threadId ? target.alsoInChannel : false,
    });
    for (const f of batch) done.posted.add(f.token);
  }
}
