// The staff editor adds the rest of this section; the records tab's toast and the labour-law card need these.
export const staffForm = {
  save: "保存する",
  saved: "保存しました",
} as const;
