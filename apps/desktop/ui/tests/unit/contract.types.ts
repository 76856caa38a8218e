// Compile-time checks of the typed commands, run by the type check (tsc) and never executed:
// each marked line must fail to compile, or the type check fails on the unused directive.
import { commands } from "../../src/contract/commands";
import type { Message } from "../../src/model/types";

const channelId = "0190a1b2-1000-4000-8000-0000000000c1";

export function misuses(): void {
  // @ts-expect-error a misspelt argument key
  void commands.send_typing({ channelID: channelId });
  // @ts-expect-error a missing argument key
  void commands.edit_message({ channelId, content: "x" });
  // @ts-expect-error an argument of the wrong type
  void commands.set_tray_unread({ count: "3" });
  // @ts-expect-error edit_message answers the edited message, not a text
  const text: Promise<string> = commands.edit_message({ channelId, messageId: channelId, content: "x" });
  const edited = commands.edit_message({ channelId, messageId: channelId, content: "x" }) satisfies Promise<Message>;
  void text;
  void edited;
}
