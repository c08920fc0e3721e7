// The page's linter: the recommended JavaScript and TypeScript rules over the sources, the tests and the
// build configs, React's hook rules over the page, no import cycle between the page's modules, no
// store that imports a screen, and no command sent around the page's one gate. A warning fails the run as an error does.
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import { importX } from "eslint-plugin-import-x";
import { createTypeScriptImportResolver } from "eslint-import-resolver-typescript";
import { defineConfig, globalIgnores } from "eslint/config";

export default defineConfig([
  globalIgnores(["dist/", "test-results/"]),
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    rules: {
      // Leaving a field out by destructuring the rest is how a record is copied without it.
      "@typescript-eslint/no-unused-vars": ["error", { ignoreRestSiblings: true }],
    },
  },
  {
    files: ["**/*.{ts,tsx}"],
    extends: [reactHooks.configs.flat["recommended-latest"]],
    rules: {
      "react-hooks/exhaustive-deps": "error",
      // These compiler rules judge code for the React Compiler, which this page does not use, and
      // flag only deliberate patterns here: a state reset or a load started by an effect, the latest
      // callback kept in a ref for a window listener, the clock read to lock costs again when a PIN
      // unlock runs out, and a memo the compiler could not keep.
      "react-hooks/set-state-in-effect": "off",
      "react-hooks/refs": "off",
      "react-hooks/purity": "off",
      "react-hooks/preserve-manual-memoization": "off",
    },
  },
  {
    // Modules that import each other depend on which one loads first, and a store that reaches
    // into a screen drags the screen into every user of the store.
    files: ["**/*.{ts,tsx}"],
    extends: [importX.flatConfigs.typescript],
    plugins: { "import-x": importX },
    settings: { "import-x/resolver-next": [createTypeScriptImportResolver()] },
    rules: {
      "import-x/no-cycle": "error",
      "import-x/no-restricted-paths": [
        "error",
        {
          basePath: import.meta.dirname,
          zones: [{ target: "./src/stores", from: "./src/screens", message: "A store imports no screen; the app joins them in AppRoot." }],
        },
      ],
    },
  },
  {
    // Every command passes the one gate in the bridge, which holds a save while the data shown is
    // being replaced: no screen reaches the host's bridge around it.
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/frame/bridge.ts", "src/testing/**", "**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-syntax": [
        "error",
        {
          selector: "MemberExpression[property.name='__harvoBridge']",
          message: "Commands go through invokeCommand/invokeDirect (frame/bridge.ts), the one gate every save passes.",
        },
      ],
    },
  },
  {
    linterOptions: { reportUnusedDisableDirectives: "error" },
  },
]);
