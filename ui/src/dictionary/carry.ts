export const carry = {
  title: "先月をもとに作る",
  lead: (f: number, m: number) => f + "月のシフトをもとに、" + m + "月のシフトを作ります",
  knownLast: (f: number, n: number) => "・" + f + "月に入っている勤務 " + n + "件",
  knownDraft: (n: number) => "・そのうち " + n + "件を、今月へ移せそうです",
  howWeekday: "・日は、曜日で合わせます（先月の月曜 → 今月の月曜）",
  howRecheck: "・そのあと、今月の営業日・必要な人数・希望休などで見直します",
  howHard: "・今月の「必ず休み」などは、先月そうだったとしても破りません",
  go: "この内容で作る",
  working: "先月をもとに、作っています",
  workingHint: "今月の条件に合うように直しています",
  doneTitle: (m: number) => m + "月のシフトができました",
  noLastMonth: (f: number) =>
    f + "月のシフトがまだありません。先に" + f + "月のシフトを作るか、「シフトを作る」からお作りください。",
} as const;
