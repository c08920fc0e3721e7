export const cell = {
  rest: "休",
  customMark: "★",
  timeMark: "時",
  closed: "-",
  unknownPattern: "？",
  // The names a screen reader gives the two time fields of a cell's own times or time wish.
  fromLabel: "開始",
  toLabel: "終了",
} as const;
