export const change = {
  concernsSame: "変えました",
  concernsUp: (n: number) => "気になるところが" + n + "つ増えました",
  concernsDown: (n: number) => "気になるところが" + n + "つ減りました",
  undone: "元に戻しました",
  stillWork: "それでも出勤にしますか。",
  stillWorkGo: "それでも出勤にする",
  rollbackFailed: "直しきれなかったので、保存されている中身のとおりに画面を出し直しました。いま画面に出ているものが、保存されている中身です。",
  saving: "保存しています…",
  notSaved: "この変更は保存されていません。",
  undoUnfinished: "元に戻しきれませんでした。いま画面に出ているものが、保存されている中身です。",
} as const;
