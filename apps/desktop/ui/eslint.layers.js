// The interface's layers, top to bottom: the shell composes the screens (the view table, the
// sidebar, the slots that lend one feature's piece to another), the feature folders draw them,
// ui (controls and design tokens), preview (the file viewers that features place, on ui's
// controls) and data (typed requests) serve every feature, the store holds the state, and
// contract and model describe the native side and its records. Every folder of src/ but the
// shell imports its own files and the layers below it only: never a sideways or an upward
// import. Since every folder imports only folders that lie lower, no two of them can import
// each other.
import importPlugin from "eslint-plugin-import";
import tseslint from "typescript-eslint";

/** The shared layers and what each may import. */
export const LAYERS = {
  model: [],
  contract: ["model"],
  store: ["contract", "model"],
  ui: ["store", "contract", "model"],
  preview: ["ui", "store", "contract", "model"],
  data: ["store", "contract", "model"],
};

/** What a feature folder may import besides its own folder. */
export const BELOW_FEATURES = ["ui", "preview", "data", "store", "contract", "model"];

/** The feature folders held to the rule. */
export const FEATURES = [
  "admin",
  "approval",
  "assistant",
  "channels",
  "conversation",
  "library",
  "notices",
  "officetext",
  "people",
  "signin",
  "voice",
  "work",
  "workspace",
];

const allowed = { ...LAYERS, ...Object.fromEntries(FEATURES.map((f) => [f, BELOW_FEATURES])) };

const zones = Object.entries(allowed).map(([folder, below]) => ({
  target: `./src/${folder}`,
  from: "./src",
  except: [folder, ...below].map((f) => `./${f}`),
  message:
    below.length > 0
      ? `${folder}/ imports its own folder and ${below.join(", ")} only`
      : `${folder}/ imports nothing else`,
}));

export const layers = [
  {
    files: ["src/**/*.{ts,tsx}"],
    plugins: { import: importPlugin },
    languageOptions: { parser: tseslint.parser },
    settings: { "import/resolver": { node: { extensions: [".ts", ".tsx", ".js"] } } },
    rules: { "import/no-restricted-paths": ["error", { zones, basePath: import.meta.dirname }] },
  },
];

/** The feature folders whose components reach the server only through a data module. */
export const DATA_FOLDERS = [
  "admin",
  "assistant",
  "approval",
  "channels",
  "conversation",
  "library",
  "people",
  "shell",
  "voice",
  "work",
  "workspace",
];
/** Components of those folders that still send a request of their own, to be moved onto data/. */
export const AWAITING_DATA = [];

// A data module checks each answer's shape where it enters; a component of a converted folder
// never sends a request past it.
export const dataBoundary = [
  {
    files: DATA_FOLDERS.map((f) => `src/${f}/**/*.tsx`),
    ignores: AWAITING_DATA,
    languageOptions: { parser: tseslint.parser },
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              group: ["**/contract/api"],
              importNames: ["api"],
              message: "a component loads and changes server data through a module of src/data",
            },
          ],
        },
      ],
    },
  },
];
