export const replace = {
  title: (date: string, pattern: string) => date + "の" + pattern + "を、誰に替えますか",
  noStaff: "ほかにスタッフが登録されていません。「スタッフ」から追加してください。",
  noneAvailable: "いま替われる方がいません。休みの希望を見直すか、必要な人数を減らしてください。",
  choose: "この人にする",
  cancel: "やめる",
  note: {
    unavailable: "この日は出られません",
    noRole: "この仕事はできません",
    badTime: "この時間には出られません",
    mustRest: "必ず休みの希望が出ています",
    working: (pattern: string) => "この日は" + pattern + "に入っています",
    preferRest: "休みの希望が出ています",
    longRun: (n: number) => n + "日続けて出勤になります",
    rest: "この日は休みになっています",
    free: "この日は空いています",
  },
} as const;
