export const confirm = {
  title: "確かめてください",
  ok: "この操作を続ける",
  cancel: "やめる",
  delete: "消す",
  close: "閉じる",
} as const;
