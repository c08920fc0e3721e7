export const check = {
  needName: "名前を入れてください",
  endBeforeStart: "終わりの時間が、始まりの時間より前になっています",
  badBirthday: "生年月日に、ない日が入っています。年・月・日をご確認ください。",
  badStartedOn: "働きはじめた日に、ない日が入っています。年・月・日をご確認ください。",
  timeShape: "時間の形が違います（例 9:00）",
  wholeNumber: "数字は、小数点を使わずに入れてください（例 1050）",
  minutesShape: "分の数だけを入れてください（例 45）",
  breakTooLong: "休憩が、働いた時間より長くなっています",
  statusHidesShift: (name: string, days: number) =>
    name +
    "さんには、この月のシフトが" +
    days +
    "日入っています。\n" +
    "「在籍していない」にすると、シフト表・印刷・人件費から、その人の行がなくなります。\n" +
    "（勤務そのものは残るので、「在籍」に戻せばまた出ます）",
  deletePattern: (name: string, count: number) =>
    "「" +
    name +
    "」を消します。\n\n" +
    (count > 0 ? "・入っている勤務 " + count + "件 は「いつもと違う時間」に変わります（時間は残ります）\n" : "") +
    "・「必要な人数」の表から、この列がなくなります\n" +
    "・その日だけ人数を変えていた設定も、なくなります\n\n" +
    "この操作は元に戻せません。",
  deleteCoverage: (name: string) =>
    "「" +
    name +
    "」を消します。\n\n" +
    "次にシフトを作るときから、このまとまりの人数は考えなくなります。\n" +
    "この操作は元に戻せません。",
  discard: "入れたものが保存されていません。閉じてよろしいですか。",
  // A dialog whose save the store refused, its reason shown in it, as the user leaves it.
  refusedDiscard: "保存できなかった変更があります。理由はこの画面に出ています。閉じると、その変更は保存されません。閉じてよろしいですか。",
} as const;
