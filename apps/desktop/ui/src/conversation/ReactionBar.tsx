// The hover bar's reactions: the quick ones, then "반응 추가" with a picker of common emoji.
import { useState } from "react";
import type { Message } from "../model/types";
import { Dialog } from "../ui/Dialog";
import { toggleReaction, useQuickReactions } from "./reactions";
import { Icon } from "../ui/icons";
import { LINES } from "./texts";

/** What the picker offers: common faces, hands, hearts and signs. */
export const PICKER_EMOJI: readonly string[] = [
  "😀 😂 🥹 😊 😍 🤔 😮 😢",
  "😭 😡 😴 🤯 🥳 😎 🙄 😅",
  "👏 🙏 🙌 👌 💪 👀 🤝 ✌️",
  "💯 🎉 ✨ ⭐ 💡 📌 ⏰ 🚀",
  "❗ ❓ ⚠️ ❌ ⭕ 🆗 💙 💚",
].flatMap((row) => row.split(" "));

function ReactionPicker({ onPick, onClose }: { onPick: (emoji: string) => void; onClose: () => void }) {
  return (
    <Dialog title={LINES.addReaction} onClose={onClose}>
      <h2>{LINES.addReaction}</h2>
      <div className="vq-emoji-grid">
        {PICKER_EMOJI.map((emoji) => (
          <button
            key={emoji}
            type="button"
            aria-label={emoji}
            onClick={() => {
              onClose();
              onPick(emoji);
            }}
          >
            {emoji}
          </button>
        ))}
      </div>
      <div className="vq-dialog-actions">
        <button type="button" className="secondary" onClick={onClose}>
          {LINES.closePicker}
        </button>
      </div>
    </Dialog>
  );
}

/** The quick reactions and the picker for one message; `run` reports a failed request on the row. */
export function ReactionBar({
  message,
  meId,
  run,
}: {
  message: Message;
  meId: string;
  run: (p: Promise<unknown>) => void;
}) {
  const quick = useQuickReactions();
  const [picking, setPicking] = useState(false);
  const toggle = (emoji: string) => run(toggleReaction(message, emoji, meId));
  return (
    <>
      {quick.map((emoji) => (
        <button key={emoji} type="button" aria-label={`${emoji} ${LINES.addReaction}`} onClick={() => toggle(emoji)}>
          {emoji}
        </button>
      ))}
      <button type="button" aria-label={LINES.addReaction} aria-haspopup="dialog" onClick={() => setPicking(true)}>
        <Icon name="addReaction" />
      </button>
      {picking && <ReactionPicker onPick={toggle} onClose={() => setPicking(false)} />}
    </>
  );
}
