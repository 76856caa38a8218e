import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";

// Without an emoji font an emoji draws as a striped box, so a control's face is an icon from
// src/shell/icons.tsx. Emoji are written into the source only where the user sees them as emoji.
const EMOJI_CONTENT: Record<string, string> = {
  "src/conversation/reactions.ts": "the fixed quick reactions",
  "src/conversation/ReactionBar.tsx": "the emoji picker",
  "src/people/status.ts": "the preset status emoji",
};

const SRC = join(import.meta.dirname, "../../src");
const EMOJI = /(?:\p{Extended_Pictographic}|\\u\{1f[0-9a-f]{3}\})/iu;

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? sources(join(dir, e.name)) : /\.(tsx?|css)$/.test(e.name) ? [join(dir, e.name)] : [],
  );
}

/** Every line of the interface's source that writes an emoji, outside the files listed above. */
function strayEmoji(): string[] {
  return sources(SRC).flatMap((file) => {
    const name = "src/" + relative(SRC, file).replaceAll("\\", "/");
    if (name in EMOJI_CONTENT) return [];
    return readFileSync(file, "utf8")
      .split("\n")
      .flatMap((line, i) => (line.match(EMOJI) ? [`${name}:${i + 1}: ${line.trim()}`] : []));
  });
}

describe("icon faces", () => {
  it("no control outside the emoji contexts is drawn with an emoji", () => {
    expect(strayEmoji()).toEqual([]);
  });

  it.each(Object.entries(EMOJI_CONTENT))("%s still holds %s", (name) => {
    // a listed file that no longer writes emoji would let a control's emoji back in unnoticed
    expect(readFileSync(join(SRC, "..", name), "utf8")).toMatch(EMOJI);
  });

  it.each([
    ["an emoji character", 'const mark = "🔒";', true],
    ["an escaped emoji", 'const mark = "\\u{1F512}";', true],
    ["a variation-selector heart", 'const face = "❤️";', true],
    ["text symbols a text font carries", 'const marks = "★ ☐ ✓ → ⌘";', false],
  ])("the check sees %s", (_, line, found) => {
    expect(EMOJI.test(line)).toBe(found);
  });
});
