/// <reference types="vitest/config" />
import { defineConfig } from "vite";

// The executable embeds dist/ and sends a security policy that admits only the
// application's own scripts (inline styles are allowed), so no script may be inlined: every
// asset is a file named <module>-<8-character content hash>.<ext>. The PDF engine's worker is
// one of these assets, imported by its address.
export default defineConfig({
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    sourcemap: false,
    rolldownOptions: {
      output: {
        entryFileNames: "assets/[name]-[hash:8].js",
        chunkFileNames: "assets/[name]-[hash:8].js",
        assetFileNames: (info) =>
          info.names.some((n) => n.endsWith(".css"))
            ? "assets/index-[hash:8][extname]"
            : "assets/[name]-[hash:8][extname]",
      },
    },
  },
  // the old-office text extraction runs in a module worker built as a file of its own
  worker: {
    format: "es",
    rolldownOptions: {
      output: {
        entryFileNames: "assets/[name]-[hash:8].js",
        chunkFileNames: "assets/[name]-[hash:8].js",
      },
    },
  },
  server: { port: 1420, strictPort: true },
  test: {
    include: ["tests/unit/**/*.test.ts", "tests/build/**/*.test.ts"],
    environment: "node",
    // A loaded machine can take seconds to transform a view module on first import.
    testTimeout: 20_000,
  },
});
