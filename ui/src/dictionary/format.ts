// Digit grouping by hand: the page must not depend on which locale data the web view ships.
function groupDigits(amount: number): string {
  const negative = amount < 0;
  const digits = String(Math.abs(Math.trunc(amount)));
  const grouped = digits.replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  return negative ? "-" + grouped : grouped;
}

export const format = {
  date: (month: number, day: number, weekday: string) => month + "月" + day + "日（" + weekday + "）",
  yearMonth: (year: number, month: number) => year + "年 " + month + "月",
  time: (from: string, to: string, nextDay = false) => from + "〜" + (nextDay ? "翌" : "") + to,
  yen: (amount: number) => groupDigits(amount) + "円",
  weekdays: ["日", "月", "火", "水", "木", "金", "土"] as readonly string[],
  person: (name: string) => name + "さん",
  // A count of things without a counter of their own: the native つ is read only from one to nine
  // (ひとつ … ここのつ); from ten on, and for none, 個.
  pieces: (n: number) => n + (n >= 1 && n <= 9 ? "つ" : "個"),
  hours: (minutes: number) => {
    const total = Math.max(0, Math.round(minutes));
    const h = Math.floor(total / 60);
    const m = total % 60;
    if (h === 0) return m + "分";
    if (m === 0) return h + "時間";
    return h + "時間" + m + "分";
  },
} as const;
