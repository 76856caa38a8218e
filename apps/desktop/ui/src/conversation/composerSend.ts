// Sending what the composer holds: the text of the moment with its inline images, or the text
// alone; what is typed while it is on its way stays in the box.
import { useState, type Dispatch, type SetStateAction } from "react";
import { errorText } from "../contract/errors";
import type { Message } from "../model/types";
import { afterPost, sendText, unsentRest, type Room } from "./compose";
import { sendFiles, type SendTarget } from "./fileSend";
import type { Pending } from "./sending";
import { T } from "./texts";

interface Sending {
  room: Room;
  target: () => SendTarget;
  replyTarget: Pick<Message, "deleted"> | undefined;
  canUpload: boolean;
  draft: string;
  setDraft: Dispatch<SetStateAction<string>>;
  inline: Pending[];
  setInline: Dispatch<SetStateAction<Pending[]>>;
  setError: (e: string | null) => void;
}

export function useSend(s: Sending) {
  const [sending, setSending] = useState(false);
  const send = async () => {
    if (sending) return;
    setSending(true);
    const text = s.draft;
    const images = s.inline;
    try {
      if (images.length > 0) {
        if (!s.canUpload) throw new Error(T.noImagePermission);
        if (s.replyTarget?.deleted) throw new Error(T.replyDeleted);
        await sendFiles(s.target(), images, "server", text);
        s.setInline((now) => now.filter((f) => !images.includes(f)));
        s.setDraft((now) => unsentRest(now, text));
        afterPost(s.room);
      } else if ((await sendText(s.room, text)) === null) s.setDraft((now) => unsentRest(now, text));
      s.setError(null);
    } catch (e) {
      s.setError(errorText(e));
    } finally {
      setSending(false);
    }
  };
  return send;
}
