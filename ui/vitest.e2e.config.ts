import { defineConfig } from "vitest/config";

// Browser tests: real Chromium against the real native core behind harvo-testserver.
export default defineConfig({
  test: {
    environment: "node",
    include: ["tests/e2e/**/*.test.ts"],
    testTimeout: 60_000,
    // A real page against the real core: a browser beside other work on a small machine takes more
    // than the default second to settle.
    expect: { poll: { timeout: 30_000 } },
    hookTimeout: 60_000,
    // One file at a time: each runs a browser and a native server, and a second pair beside it
    // starves both on a small machine (a busy page then misses its waits).
    fileParallelism: false,
  },
});
