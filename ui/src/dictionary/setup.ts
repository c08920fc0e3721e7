export const setup = {
  title: "はじめの設定",
  step: (step: number, steps: number) => step + " / " + steps,
  anytime: "あとからいつでも変えられます。分からないところは、そのままで大丈夫です。",
  back: "戻る",
  next: "次へ",
  skip: "あとで決める",
  s1Lead: "お店のことを教えてください",
  s1Sub: "お店の名前は、シフト表や印刷したものに出ます。",
  storeName: "お店の名前",
  storeNamePlaceholder: "居酒屋 まる",
  closedWeekdays: "お休みの曜日",
  closedHint: "お休みの曜日を押してください。お休みがなければ、どれも押さなくて大丈夫です。",
  openHours: "営業時間",
  s2Lead: "よく使う勤務の時間を決めます",
  s2Sub: "だいたいの形を入れておきました。お店に合わせて直してください。",
  s2Foot: "ここにない時間は、シフトを作ったあとで1日ずつ決められます。",
  s3Lead: "ふつうの日は、何人必要ですか",
  s3Sub: "忙しい日・ひまな日は、あとから決められます。まずは、ふつうの日だけで大丈夫です。",
  s3Unit: "人",
  s4Lead: "働く人を追加してください",
  s4Sub: "名前だけでも追加できます。勤務の条件は、あとから足せます。",
  s4Empty: "まだ誰も追加していません",
  s4Add: "＋ スタッフを追加する",
  needPatternFirst: "さきに「働きかた（勤務のしかた）」をひとつ以上つくってください。",
  readyTitle: "準備できました",
  readyBody: (month: number) => "さっそく、" + month + "月のシフトを作ってみましょう。",
  readyGo: (month: number) => month + "月のシフトを作る",
  readyLater: "あとで作る",
  readyDid: (storeName: string, patternCount: number, staffCount: number) =>
    "お店: " +
    (storeName === "" ? "（名前はあとで）" : storeName) +
    " ／ 勤務パターン: " +
    patternCount +
    "種類 ／ スタッフ: " +
    staffCount +
    "人",
} as const;
