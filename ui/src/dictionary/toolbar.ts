// The month toolbar adds the rest of this section; the records tab's month bar needs these two.
export const toolbar = {
  prevMonth: "前月",
  nextMonth: "翌月",
} as const;
