export const roleCard = {
  title: "仕事",
  // A row held unsaved, as a question before leaving names it.
  held: (name: string) => "仕事「" + name + "」",
  hint: "ホール・キッチンのような、お店の中の担当です。スタッフごとに「できる仕事」を決め、「必要な人数」もこの仕事ごとに数えます。",
  colName: "名前",
  colUsage: "使っているところ",
  inactive: "使っていません",
  usedBy: (staff: number, needs: number, dayNeeds: number, coverage: number) => {
    const parts: string[] = [];
    if (staff > 0) parts.push("スタッフ" + staff + "人");
    if (needs > 0) parts.push("必要な人数");
    if (dayNeeds > 0) parts.push("その日だけの人数");
    if (coverage > 0) parts.push("最低これだけは出す人");
    return parts.length > 0 ? parts.join("・") : "どこにも使っていません";
  },
  pending: "…",
  hide: "これからは使わない",
  reuse: "また使う",
  remove: "消す",
  close: "閉じる",
  add: "仕事を増やす",
  newPlaceholder: "新しい仕事の名前",
  addSubmit: "増やす",
  addCancel: "やめる",
  confirmHide: (name: string, uses: string) =>
    "「" +
    name +
    "」を、これからは使わないことにします。\n\nいま使っているところ: " +
    uses +
    "\n\n・新しくスタッフや「必要な人数」に選べなくなります\n・これまでのスタッフ・シフト・設定は、そのまま残ります\n・あとから「また使う」で戻せます",
  cannotRemove: (name: string, uses: string) =>
    "「" +
    name +
    "」は" +
    uses +
    "で使われています。\n\n消すと、これまでのシフトや設定が読めなくなってしまいます。\n代わりに「これからは使わない」にすると、新しく選べなくなるだけで、これまでのものはそのまま残ります。",
  confirmRemove: (name: string) =>
    "「" + name + "」を消します。\n\nどこにも使われていないので、消しても影響はありません。\nこの操作は元に戻せません。",
  hiddenNote: "「使わない」にした仕事は、新しく選べなくなるだけです。これまでのスタッフ・シフト・必要な人数は、そのまま残ります。",
  noUse: "—",
} as const;
