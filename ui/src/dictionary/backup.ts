export const backup = {
  title: "データを守る",
  intro: "パソコンが壊れたり、買い替えたりしても困らないよう、ときどきデータを保存しておくことをおすすめします。",
  where:
    "データはこのパソコンの中にだけあります。こちらでお預かりすることはありません。パソコンが壊れたときに戻せるよう、保存したファイルは別の場所にも置いてください。",
  auto: "起動したときに、1日1回、自動でも保存しています。",
  makeBtn: "データを保存する",
  makeHint: "USBメモリや、別の場所に保存しておくと安心です",
  made: (fileName: string) => "データを保存しました（" + fileName + "）",
  fileLabel: "ハルボのデータ",
  restoreBtn: "データを元に戻す",
  restoreHint: "保存した日の状態に戻ります",
  autoTitle: "自動で保存したデータ",
  autoEmpty: "まだありません",
  autoRestore: "この日に戻す",
  beforeRestore: "元に戻す直前",
  confirmTitle: "本当に元に戻しますか",
  confirmBody: (when: string, staff: number, shifts: number) =>
    when + " に保存したデータに戻します。スタッフ " + staff + "人 ／ 入っているシフト " + shifts + "件",
  confirmWarn: "いまのデータは、保存したときの内容に置きかわります。",
  // The store a restore replaces is the open one, which may not be the one the user has in mind
  // (a store that could not be opened at start leaves the first store open).
  confirmStore: (name: string) => "置きかわるのは、いま開いている店舗「" + name + "」のデータです。",
  confirmStoreUnknown: "いま開いている店舗の名前を読めませんでした。置きかわるのは、いま開いている店舗のデータです。",
  confirmSafe: "念のため、戻す直前のデータも自動で保存します。",
  confirmYes: "元に戻す",
  confirmNo: "やめる",
  restored: "保存したデータに戻しました。画面を読み込み直します。",
  notOurs: "このファイルは、ハルボで保存したデータではないようです。",
  tooNew: "このデータは、もっと新しいハルボで保存されています。ソフトを新しくしてから戻してください。",
  failed: "元に戻せませんでした。いまのデータはそのままです。",
  sizeUnit: (size: string) => size + " メガバイト",
} as const;
