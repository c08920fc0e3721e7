import { format } from "./format";

// Where the reasons of changes the store refused are on screen: the screens named, or the screen
// open where none is known.
const toldIn = (screens: readonly string[]) =>
  screens.length === 0 ? "理由は画面に出ています。" : "理由は" + screens.map((s) => "「" + s + "」").join("と") + "の画面に出ています。";

// What is held unsaved, as the page names it, with the screen that tells it.
interface HeldNamed {
  what: string;
  screen: string | null;
  refused: boolean;
}

// The screens named, once each, in the order given; unknown ones left out.
const screensOf = (held: readonly HeldNamed[]) => [...new Set(held.map((h) => h.screen).filter((s): s is string => s !== null))];
const listed = (held: readonly HeldNamed[]) => held.map((h) => "\n・" + h.what).join("");

// What the store refused, named, and where its reasons are; then what was typed and never sent.
const heldText = (held: readonly HeldNamed[]) => {
  const refused = held.filter((h) => h.refused);
  const typed = held.filter((h) => !h.refused);
  const parts: string[] = [];
  if (refused.length > 0) parts.push("保存できなかった変更があります。" + toldIn(screensOf(refused)) + listed(refused));
  if (typed.length > 0) parts.push("入れたものが保存されていません。" + listed(typed));
  return parts.join("\n");
};

export const change = {
  concernsSame: "変えました",
  concernsUp: (n: number) => "気になるところが" + format.pieces(n) + "増えました",
  concernsDown: (n: number) => "気になるところが" + format.pieces(n) + "減りました",
  undone: "元に戻しました",
  stillWork: "それでも出勤にしますか。",
  stillWorkGo: "それでも出勤にする",
  rollbackFailed: "直しきれなかったので、保存されている中身のとおりに画面を出し直しました。いま画面に出ているものが、保存されている中身です。",
  saving: "保存しています…",
  notSaved: "この変更は保存されていません。",
  // Asked before the window goes while changes still wait for the store.
  waitingAtClose: (n: number) =>
    "保存の終わっていない変更が" + n + "件あります。ほかのソフトがお店のデータを使っていて、待っているのかもしれません。いま閉じると、その変更は保存されません。閉じてよろしいですか。",
  // Asked before the window goes where the store refused a change whose reason is still on screen:
  // what it was, and where the reason is.
  refusedAtClose: (held: readonly HeldNamed[]) =>
    "保存できなかった変更があります。" + toldIn(screensOf(held)) + listed(held) + "\nいま閉じると、その変更は保存されません。閉じてよろしいですか。",
  // Asked before the window goes where something was typed and never sent: what it is, named.
  typedAtClose: (held: readonly HeldNamed[]) =>
    "入れたものが保存されていません。" + listed(held) + "\nいま閉じると、入れたものは保存されません。閉じてよろしいですか。",
  // Asked before the page drops what it holds unsaved (the data shown replaced, a screen left): what
  // stays unsaved, and that going on leaves it so.
  goOnTitle: "保存されていない変更があります",
  goOnBody: (held: readonly HeldNamed[], go: string) =>
    heldText(held) + "\nこのまま" + go + "と、" + (held.length === 1 ? "これは" : "これらは") + "保存されないままになります。",
  goOn: (go: string) => "保存しないで" + go,
  goBack: "戻る",
  // What leaving a screen does, as the question and its button say it.
  leaving: {
    tab: "ほかの画面に移る",
    stepForward: "次の手順に進む",
    stepBack: "前の手順に戻る",
    settings: "設定の画面を開く",
    otherStore: "ほかの店舗の条件を開く",
    otherMonth: "ほかの月に移る",
    otherDay: "ほかの日を選ぶ",
  },
  // Why a replacement asked for while the question waits for its answer is not started.
  questionWaits: "保存されていない変更についておたずねしています。先にそちらに答えてください。",
  // Why a change asked for while the store or the month is being replaced is not taken.
  replacing: "店舗やシフトを入れかえているところなので、この変更は受け付けませんでした。終わってから、もう一度お試しください。",
  // What replaces the data shown, as the page tells it while the replacement waits for the changes
  // before it (`will`), while it runs (`doing`, followed by ところ) and as the user asks for it (`go`).
  replacements: {
    switch: { will: "店舗を切り替えます", doing: "店舗を切り替えている", go: "店舗を切り替える" },
    addStore: { will: "店舗を追加して開きます", doing: "店舗を追加して開いている", go: "店舗を追加して開く" },
    restore: { will: "データを元に戻します", doing: "データを元に戻している", go: "データを元に戻す" },
    monthCopy: { will: "作る前のシフトに戻します", doing: "作る前のシフトに戻している", go: "作る前のシフトに戻す" },
    company: { will: "複数店舗の管理を始めます", doing: "複数店舗の管理を始めている", go: "複数店舗の管理を始める" },
    make: { will: "シフトを作ります", doing: "シフトを作っている", go: "シフトを作る" },
    carry: { will: "先月をもとにシフトを作ります", doing: "先月をもとにシフトを作っている", go: "先月をもとにシフトを作る" },
    update: { will: "新しい版に入れ替えます", doing: "新しい版に入れ替えている", go: "新しい版に入れ替える" },
  },
  savingBeforeReplacing: (will: string) => "まだ保存の終わっていない変更を保存してから、" + will + "。そのままお待ちください…",
  // The way out of that wait: nothing runs, and what waited for the store is saved in its turn.
  stopWaiting: "やめる",
  // What the page, sent away, is named while it waits to go.
  pageGoing: "画面を読み込み直しています",
  replacingNow: (doing: string) => "いま" + doing + "ところです。そのままお待ちください…",
  // Why a second replacement asked for while one is under way is not started.
  anotherReplacing: (doing: string) => "いま" + doing + "ところなので、受け付けませんでした。終わってから、もう一度お試しください。",
  undoUnfinished: "元に戻しきれませんでした。いま画面に出ているものが、保存されている中身です。",
  // The undo a refusal above the table tells of: its month.
  undoOf: (year: number, month: number) => year + "年" + month + "月のシフトを元に戻す操作",
  // What became of a change of a month that is no longer on screen when its answer comes.
  changedIn: (year: number, month: number) => year + "年" + month + "月のシフトを変えました",
  undoneIn: (year: number, month: number) => year + "年" + month + "月のシフトを元に戻しました",
  undoUnfinishedElsewhere: "元に戻しきれませんでした。その月を開くと、保存されている中身が出ます。",
  rollbackFailedIn: (year: number, month: number) =>
    year + "年" + month + "月のシフトの変更を、直しきれませんでした。その月を開くと、保存されている中身が出ます。",
  // The cell a refused change was for: the member and the day with its year.
  cellOf: (name: string, year: number, day: string) => name + "さん　" + year + "年" + day,
} as const;
