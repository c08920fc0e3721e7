// Restoring or switching the store ends in a full reload, so every screen reads the store afresh.
export const pageReload = {
  run: () => window.location.reload(),
};
