// The backups card adds the rest of this section; errorText needs these two.
export const backup = {
  notOurs: "このファイルは、ハルボで保存したデータではないようです。",
  tooNew: "このデータは、もっと新しいハルボで保存されています。ソフトを新しくしてから戻してください。",
} as const;
