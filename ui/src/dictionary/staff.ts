// The staff tab adds the rest of this section; the guidance banner needs the add button.
export const staff = {
  add: "＋ スタッフを追加する",
  emptyTitle: "まだスタッフを追加していません",
} as const;
