export const setupExit = {
  backToPatterns: "勤務パターンを決めに戻る",
  patternLastKeep:
    "勤務パターンは、ひとつは残しておいてください。変えたいときは、名前や時間をそのまま書きかえてください。",
  openSettings: "設定（データを元に戻す）を開く",
  readonlyBeforeSetup:
    "このまま「はじめの設定」を進めても、入れたことは閉じると残りません。さきに控えから戻すか、書き込める場所にデータを置いてください。",
} as const;
