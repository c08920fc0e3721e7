// The staff tab; the guidance banner shares its add button.
export const staff = {
  add: "＋ スタッフを追加する",
  title: "スタッフ",
  count: (n: number) => n + "人",
  showRetired: "退職した人も見る",
  emptyTitle: "まだスタッフを追加していません",
  emptyBody: "シフトを作るには、まず働く人を追加します。",
  col: {
    name: "名前",
    employment: "働き方",
    roles: "仕事",
    weekdays: "出られる曜日",
    times: "出られる時間",
    wage: "時給・月給",
    status: "いまの状態",
  },
  weeklySet: "曜日別の指定あり",
  none: "—",
} as const;
