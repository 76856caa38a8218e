// The words a user reads live in each folder's texts module (texts.ts, or a *Texts.ts beside the
// screen that says them), so that a screen's code holds no Korean of its own: a string, a
// template or a JSX text with Hangul anywhere else in src/ is refused. Korean that is data
// rather than words on screen (a keyword a parser matches, a field name stored in records)
// stays where it is, behind a disable comment on its line that says why.
import tseslint from "typescript-eslint";

/** Hangul syllables and jamo, the compatibility jamo among them ("ㄱ", "ㅋ"). */
const HANGUL = /[\u1100-\u11ff\u3130-\u318f\ua960-\ua97f\uac00-\ud7ff]/u;

/** The modules that hold the words. */
export const TEXTS_MODULES = ["src/**/texts.ts", "src/**/*Texts.ts"];

/** Files whose Korean is the documents' own field data, not the interface's words. */
export const DOCUMENT_DATA = ["src/approval/layouts.ts", "src/approval/leave/PrintForm.tsx", "src/approval/fields.ts"];

const inTextsModule = {
  meta: {
    type: "suggestion",
    docs: { description: "Korean words belong in the folder's texts module" },
    messages: { move: "Korean text belongs in the folder's texts module (texts.ts or *Texts.ts)" },
    schema: [],
  },
  create(context) {
    const refuse = (node) => {
      context.report({ node, messageId: "move" });
    };
    return {
      Literal(node) {
        if (typeof node.value === "string" && HANGUL.test(node.value)) refuse(node);
      },
      TemplateLiteral(node) {
        if (node.quasis.some((q) => HANGUL.test(q.value.cooked ?? q.value.raw))) refuse(node);
      },
      JSXText(node) {
        if (HANGUL.test(node.value)) refuse(node);
      },
    };
  },
};

export const texts = [
  {
    files: ["src/**/*.{ts,tsx}"],
    ignores: [...TEXTS_MODULES, ...DOCUMENT_DATA],
    plugins: { texts: { rules: { "in-texts-module": inTextsModule } } },
    languageOptions: { parser: tseslint.parser },
    rules: { "texts/in-texts-module": "error" },
  },
];
