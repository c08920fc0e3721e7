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
  // Asked before the window goes while changes still wait for the store.
  waitingAtClose: (n: number) =>
    "保存の終わっていない変更が" + n + "件あります。ほかのソフトがお店のデータを使っていて、待っているのかもしれません。いま閉じると、その変更は保存されません。閉じてよろしいですか。",
  // Asked before the window goes where a change was refused while the close waited for it.
  refusedAtClose: "保存できなかった変更があります。画面に理由が出ています。いま閉じると、その変更は保存されません。閉じてよろしいですか。",
  // Why the store, a copy or the month was not replaced: a change made before it was refused.
  refusedBeforeReplacing:
    "保存できなかった変更があるので、入れかえは行いませんでした。画面に出ている理由を確かめてから、もう一度お試しください。",
  // Why a change asked for while the store or the month is being replaced is not taken.
  replacing: "店舗やシフトを入れかえているところなので、この変更は受け付けませんでした。終わってから、もう一度お試しください。",
  // What replaces the data shown, as the page tells it while the replacement waits for the changes
  // before it (`will`) and while it runs (`doing`, followed by ところ).
  replacements: {
    switch: { will: "店舗を切り替えます", doing: "店舗を切り替えている" },
    restore: { will: "保存したデータに戻します", doing: "保存したデータに戻している" },
    monthCopy: { will: "作る前のシフトに戻します", doing: "作る前のシフトに戻している" },
    company: { will: "複数店舗の管理を始めます", doing: "複数店舗の管理を始めている" },
    make: { will: "シフトを作ります", doing: "シフトを作っている" },
    carry: { will: "先月をもとにシフトを作ります", doing: "先月をもとにシフトを作っている" },
    update: { will: "新しい版に入れ替えます", doing: "新しい版に入れ替えている" },
  },
  savingBeforeReplacing: (will: string) => "まだ保存の終わっていない変更を保存してから、" + will + "。そのままお待ちください…",
  replacingNow: (doing: string) => "いま" + doing + "ところです。そのままお待ちください…",
  // Why a second replacement asked for while one is under way is not started.
  anotherReplacing: (doing: string) => "いま" + doing + "ところなので、受け付けませんでした。終わってから、もう一度お試しください。",
  undoUnfinished: "元に戻しきれませんでした。いま画面に出ているものが、保存されている中身です。",
  // What became of a change of a month that is no longer on screen when its answer comes.
  changedIn: (year: number, month: number) => year + "年" + month + "月のシフトを変えました",
  undoneIn: (year: number, month: number) => year + "年" + month + "月のシフトを元に戻しました",
  undoUnfinishedIn: (year: number, month: number) =>
    year + "年" + month + "月のシフトを、元に戻しきれませんでした。その月を開くと、保存されている中身が出ます。",
  rollbackFailedIn: (year: number, month: number) =>
    year + "年" + month + "月のシフトの変更を、直しきれませんでした。その月を開くと、保存されている中身が出ます。",
  // The cell a refused change was for: the member and the day with its year.
  cellOf: (name: string, year: number, day: string) => name + "さん　" + year + "年" + day,
} as const;
