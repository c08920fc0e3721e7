export const settingsInput = {
  numberShape: (label: string) => "「" + label + "」は数字で入れてください。空のままにはできません。まだ保存していません。",
} as const;
