export const toolbar = {
  prevMonth: "前月",
  nextMonth: "翌月",
  dayRange: (first: number, last: number) => first + "日 〜 " + last + "日",
  wholeMonth: "1か月を全部見る",
  showRole: "仕事を出す",
  undo: "元に戻す",
  beforeMake: "作る前に戻す",
  carry: "先月をもとに作る",
  wishes: "休みの希望を入れる",
  make: "シフトを作る",
  concerns: "気になるところ",
  savePrint: "保存・印刷する",
} as const;
