export const setupExit = {
  backToPatterns: "勤務パターンを決めに戻る",
  patternLastKeep:
    "勤務パターンは、ひとつは残しておいてください。変えたいときは、名前や時間をそのまま書きかえてください。",
  openSettings: "設定（データを元に戻す）を開く",
  // The store was left whole where it lies, and opens as it was once its place can be used again:
  // a copy restored over it would lose what was done since that copy.
  readonlyBeforeSetup:
    "このまま「はじめの設定」を進めても、入れたことは閉じると残りません。データの置き場を使えるようにしてから、このソフトを開き直してください。",
} as const;
