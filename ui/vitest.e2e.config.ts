import { availableParallelism } from "node:os";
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
    fileParallelism: true,
    // Each file runs a browser and a native server; on two cores a second pair only slows both.
    maxWorkers: availableParallelism() > 2 ? 2 : 1,
  },
});
