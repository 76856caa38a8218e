// Without an emoji font an emoji draws as a striped box: the controls of a conversation show
// bundled icons, and emoji appear only where they are the content (reactions, the picker, status).
import { expect, inChannel, test } from "./fixtures";

const M2 = "01973c5e-8b00-7000-8000-000000000002";

/** Where an emoji inside a button is what the user picked or reacted with. */
const EMOJI_CONTENT = [
  ".vq-hover-bar button[aria-label$=' 반응 추가']", // the quick reactions
  ".vq-reaction", // a message's reactions
  ".vq-emoji-grid", // the picker
  ".vq-status-emoji", // a person's status
].join(", ");

test("every control of the conversation shows an icon or text, never an emoji outside the emoji contexts", async ({
  open,
}) => {
  const page = await open(inChannel(null, { defaults: { send_message: { ok: null } } }));
  const row = page.locator(`[data-testid="message-list"] [data-message-id="${M2}"]`);
  await expect(row).toBeVisible();
  await row.hover();
  await expect(row.getByRole("button", { name: "반응 추가", exact: true }).locator("svg")).toHaveCount(1);

  const controls = (contexts: string) =>
    page.locator("button, [role=button], [role=menuitem]").evaluateAll(
      (els, allowed) =>
        els.flatMap((el) => {
          const text = el.textContent;
          const emoji = /\p{Extended_Pictographic}/u.test(text) && !el.closest(allowed);
          const name = el.getAttribute("aria-label") ?? el.getAttribute("title") ?? text.trim();
          return emoji || name === "" ? [el.outerHTML.slice(0, 160)] : [];
        }),
      contexts,
    );
  expect(await controls(EMOJI_CONTENT)).toEqual([]);
  // the check itself sees an emoji face once its context is not one of the allowed ones
  expect((await controls(".none")).length).toBeGreaterThan(0);

  // the composer's toolbar keeps its names, each over its icon
  const toolbar = page.getByRole("toolbar", { name: "서식" });
  for (const name of ["굵게 (⌘B)", "기울임 (⌘I)", "링크", "체크리스트", "표 삽입"]) {
    await expect(toolbar.getByRole("button", { name, exact: true }).locator("svg[data-icon]")).toHaveCount(1);
  }
});
