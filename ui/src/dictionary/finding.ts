// One sentence per finding code the native side sends; a `_many` entry is the sentence for a folded
// group of equal findings, with {times} the size of the group.
export interface FindingValues {
  date: string;
  staff: string;
  otherStaff: string;
  role: string;
  pattern: string;
  group: string;
  period: string;
  count: number;
  count2: number;
  times: number;
  hours: string;
  hours2: string;
  time: string;
  time2: string;
  months: number;
}

export type FindingTemplate = (v: FindingValues) => string;

export const finding: Record<string, FindingTemplate> = {
  not_started_yet: (v: FindingValues) => v.staff + "さんは「働きはじめた日」がこの月より先なので、一日も入りません。スタッフの画面で日付をご確認ください",
  no_weekday: (v: FindingValues) => v.staff + "さんは「出られる曜日」がひとつも選ばれていないので、一日も入りません",
  no_day_at_all: (v: FindingValues) => v.staff + "さんは、この月に出られる日がありません。出られる曜日・休みの希望をご確認ください",
  no_candidate_day_role: (v: FindingValues) => v.date + "は" + v.role + "が" + v.count2 + "人必要ですが、出られるスタッフが" + v.count + "人しかいません",
  no_candidate_day_role_many: (v: FindingValues) => v.role + "が必要なのに出られるスタッフがいない日が、" + v.times + "日あります（" + v.date + "など）",
  no_candidate_pattern: (v: FindingValues) => v.date + "の" + v.pattern + "（" + v.role + "）は" + v.count2 + "人必要ですが、入れるスタッフが" + v.count + "人しかいません",
  no_candidate_pattern_many: (v: FindingValues) => v.pattern + "の" + v.role + "に入れるスタッフがいない日が、" + v.times + "日あります（" + v.date + "など）",
  capacity_short: (v: FindingValues) => "ひと月に必要なのべ人数は" + v.count2 + "人ですが、みなさんの希望勤務日数を足すと" + v.count + "人ぶんです",
  capacity_excess: (v: FindingValues) => "みなさんの希望勤務日数を足すと" + v.count + "人ぶんですが、必要なのはのべ" + v.count2 + "人です。希望どおりに入れない方が出ます",
  role_capacity_short: (v: FindingValues) => v.role + "はひと月にのべ" + v.count2 + "人必要ですが、" + v.role + "の方の希望勤務日数を足すと" + v.count + "人ぶんです",
  no_one_for_role: (v: FindingValues) => v.role + "ができるスタッフがいません。スタッフの「仕事」に" + v.role + "を入れてください",
  coverage_no_one: (v: FindingValues) => v.group + "にあたる仕事のスタッフがいません",
  coverage_no_candidate: (v: FindingValues) => v.date + "は" + v.group + "が" + v.count2 + "人必要ですが、出られる人が" + v.count + "人しかいません",
  coverage_no_candidate_many: (v: FindingValues) => v.group + "に出られる人がいない日が、" + v.times + "日あります（" + v.date + "など）",
  time_staff_short: (v: FindingValues) => v.date + " " + v.period + "：必要な" + v.count2 + "人の配置には、あと" + v.count + "人必要です。勤務可能時間・役割・休憩・組み合わせを確認してください",
  time_role_short: (v: FindingValues) => v.date + " " + v.period + "：" + v.role + "があと" + v.count + "人必要です（必要" + v.count2 + "人）。同じ時間の兼務は1役割で数えます",
  closed_day_shift: (v: FindingValues) => v.date + "はお休みの日なので、" + v.staff + "さんの勤務はシフト表にも人件費にも入りません。勤務を消すか、その日を営業日に戻してください",
  closed_day_shift_many: (v: FindingValues) => "お休みの日に残っている勤務が、" + v.times + "日ぶんあります（" + v.date + "など）。シフト表にも人件費にも入らないので、勤務を消すか、その日を営業日に戻してください",
  short_staff: (v: FindingValues) => v.date + "は" + v.pattern + "の" + v.role + "が" + v.count + "人足りません",
  short_staff_many: (v: FindingValues) => v.pattern + "の" + v.role + "が足りない日が、" + v.times + "日あります（" + v.date + "など）",
  must_rest_overridden: (v: FindingValues) => v.staff + "さんの" + v.date + "は、必ず休みの希望がありましたが、確認のうえ出勤にしています",
  must_rest_overridden_many: (v: FindingValues) => v.staff + "さんの必ず休みの希望を、確認のうえ出勤にした日が" + v.times + "日あります（" + v.date + "など）",
  hard_broken: (v: FindingValues) => v.staff + "さんは" + v.date + "に出られないはずですが、勤務が入っています",
  hard_broken_many: (v: FindingValues) => v.staff + "さんが出られないはずの日に勤務が入っているところが、" + v.times + "日あります（" + v.date + "など）",
  outside_hours: (v: FindingValues) => v.staff + "さんの" + v.date + "は、出られる時間の外に勤務が入っています",
  outside_hours_many: (v: FindingValues) => v.staff + "さんの出られる時間の外に勤務が入っている日が、" + v.times + "日あります（" + v.date + "など）",
  outside_time_wish: (v: FindingValues) => v.staff + "さんの" + v.date + "は、その日の時間の希望の外に勤務が入っています",
  outside_time_wish_many: (v: FindingValues) => v.staff + "さんのその日の時間の希望の外に勤務が入っている日が、" + v.times + "日あります（" + v.date + "など）",
  prefer_rest_broken: (v: FindingValues) => v.staff + "さんの休みの希望（" + v.date + "）は、入れられませんでした",
  prefer_rest_broken_many: (v: FindingValues) => v.staff + "さんの休みの希望を入れられなかった日が、" + v.times + "日あります（" + v.date + "など）",
  long_run: (v: FindingValues) => v.staff + "さんが" + v.date + "から" + v.count + "日続けて出勤になっています（続けて出られるのは" + v.count2 + "日まで）",
  long_run_many: (v: FindingValues) => v.staff + "さんが続けて出勤しすぎているところが、" + v.times + "か所あります（" + v.date + "から など）",
  fixed_day_missing: (v: FindingValues) => v.staff + "さんはいつも入る曜日ですが、" + v.date + "は入っていません",
  fixed_day_missing_many: (v: FindingValues) => v.staff + "さんがいつも入る曜日なのに入っていない日が、" + v.times + "日あります（" + v.date + "など）",
  days_gap: (v: FindingValues) => v.staff + "さんの勤務が" + v.count + "日です（希望は" + v.count2 + "日くらい）",
  no_shift_at_all: (v: FindingValues) => v.staff + "さんは、この月に一日も入っていません。「必要な人数」にその方の仕事が入っているか、「出られる時間」が勤務の時間に合っているかをご確認ください",
  overlap_prev_day: (v: FindingValues) => v.staff + "さんの" + v.date + "は、前の日からの勤務が" + v.time + "まで続いているのに、" + v.time2 + "から勤務が入っています（" + v.time2 + "〜" + v.time + "が二重になっています）",
  overlap_prev_day_many: (v: FindingValues) => v.staff + "さんの、前の日からの勤務と重なっている日が" + v.times + "日あります（" + v.date + "など）",
  hours_gap: (v: FindingValues) => v.staff + "さんの勤務が" + v.count + "時間です（希望は" + v.count2 + "時間くらい）",
  coverage_short: (v: FindingValues) => v.date + "は、" + v.group + "の人が" + v.count + "人足りません",
  coverage_short_many: (v: FindingValues) => v.group + "の人が足りない日が、" + v.times + "日あります（" + v.date + "など）",
  weekend_gap: (v: FindingValues) => "土日の出勤に差があります（いちばん多い" + v.staff + "さんが" + v.count + "日、いちばん少ない人が" + v.count2 + "日）",
  staff_pair_conflict: (v: FindingValues) => v.date + "：" + v.staff + "さんと" + v.otherStaff + "さんが、同時勤務を避ける条件に反しています",
  rest_after_shift: (v: FindingValues) => v.date + "：" + v.staff + "さんの勤務が、勤務後に休む期間と重なっています。前後の日の勤務を確認してください",
  overlapping_shift: (v: FindingValues) => v.date + "：" + v.staff + "さんの前後の勤務時間が重なっています",
  legal_daily_over: (v: FindingValues) => v.staff + "さんの" + v.date + "は、働く時間が" + v.hours + "になっています（1日の目安は" + v.hours2 + "）",
  legal_daily_over_many: (v: FindingValues) => v.staff + "さんは、1日の目安（" + v.hours2 + "）より長い日が" + v.times + "日あります（" + v.date + "など）",
  legal_weekly_over: (v: FindingValues) => v.staff + "さんの" + v.date + "からの1週間は、働く時間が合わせて" + v.hours + "になっています（1週間の目安は" + v.hours2 + "）",
  legal_weekly_over_many: (v: FindingValues) => v.staff + "さんは、1週間の目安（" + v.hours2 + "）を超えている週が" + v.times + "週あります（" + v.date + "からの週など）",
  legal_break_short: (v: FindingValues) => v.staff + "さんの" + v.date + "は、休憩が" + v.hours + "です。この働く時間なら" + v.hours2 + "以上あるか確かめてください",
  legal_break_short_many: (v: FindingValues) => v.staff + "さんは、休憩が足りているか確かめたい日が" + v.times + "日あります（" + v.date + "など）",
  legal_no_holiday: (v: FindingValues) => v.staff + "さんの" + v.date + "からの1週間は、お休みの日がありません（1週間に" + v.count2 + "日以上）",
  legal_no_holiday_many: (v: FindingValues) => v.staff + "さんは、お休みの日がない週が" + v.times + "週あります（" + v.date + "からの週など）",
  legal_no_36: (v: FindingValues) => v.staff + "さんに" + v.hours + "の時間外の勤務があります。時間外の勤務についての届出が「まだ」の設定になっています",
  legal_no_36_many: (v: FindingValues) => "時間外の勤務がある方が" + v.times + "人います。時間外の勤務についての届出が「まだ」の設定になっています",
  legal_ot_month_over: (v: FindingValues) => v.staff + "さんの今月の時間外が" + v.hours + "です（ひと月の目安は" + v.hours2 + "）",
  legal_ot_month_near: (v: FindingValues) => v.staff + "さんの今月の時間外が" + v.hours + "まで来ています（ひと月の目安は" + v.hours2 + "）",
  legal_ot_month_60: (v: FindingValues) => v.staff + "さんの今月の時間外が" + v.hours + "です。" + v.hours2 + "を超えたぶんは、割増の計算が変わります",
  legal_total_month_over: (v: FindingValues) => v.staff + "さんの今月は、時間外とお休みの日の勤務を合わせて" + v.hours + "です（" + v.hours2 + "より少なくしておく必要があります）",
  legal_total_month_near: (v: FindingValues) => v.staff + "さんの今月は、時間外とお休みの日の勤務を合わせて" + v.hours + "まで来ています（" + v.hours2 + "より少なく）",
  legal_ot_year_over: (v: FindingValues) => v.staff + "さんのこの1年の時間外が" + v.hours + "です（1年の目安は" + v.hours2 + "）",
  legal_ot_year_near: (v: FindingValues) => v.staff + "さんのこの1年の時間外が" + v.hours + "まで来ています（1年の目安は" + v.hours2 + "）",
  legal_ot_over_count: (v: FindingValues) => v.staff + "さんは、ひと月の目安を超えた月がこの1年で" + v.count + "回目です（" + v.count2 + "回まで）",
  legal_ot_over_count_near: (v: FindingValues) => v.staff + "さんは、ひと月の目安を超えた月がこの1年で" + v.count + "回になりました（" + v.count2 + "回まで）",
  legal_avg_over: (v: FindingValues) => v.staff + "さんの直近" + v.months + "か月は、時間外とお休みの日の勤務が、ひと月あたり平均" + v.hours + "です（平均の目安は" + v.hours2 + "）",
  legal_avg_near: (v: FindingValues) => v.staff + "さんの直近" + v.months + "か月は、時間外とお休みの日の勤務が、ひと月あたり平均" + v.hours + "まで来ています（平均の目安は" + v.hours2 + "）",
  legal_minor_night: (v: FindingValues) => v.staff + "さんの" + v.date + "は、夜おそい時間帯の勤務が入っています。" + v.count2 + "歳になっていない方なので、働ける時間帯を確かめてください",
  legal_minor_night_many: (v: FindingValues) => v.staff + "さんは、夜おそい時間帯の勤務が" + v.times + "日あります。" + v.count2 + "歳になっていない方なので、働ける時間帯を確かめてください（" + v.date + "など）",
  legal_minor_daily_over: (v: FindingValues) => v.staff + "さんの" + v.date + "は、1日の目安より長い勤務です。" + v.count2 + "歳になっていない方なので、確かめてください",
  legal_minor_daily_over_many: (v: FindingValues) => v.staff + "さんは、1日の目安より長い日が" + v.times + "日あります。" + v.count2 + "歳になっていない方なので、確かめてください（" + v.date + "など）",
  legal_minor_weekly_over: (v: FindingValues) => v.staff + "さんの" + v.date + "からの1週間は、働く時間が1週間の目安を超えています。" + v.count2 + "歳になっていない方なので、確かめてください",
  legal_minor_weekly_over_many: (v: FindingValues) => v.staff + "さんは、1週間の目安を超えている週が" + v.times + "週あります。" + v.count2 + "歳になっていない方なので、確かめてください（" + v.date + "からの週など）",
  legal_minor_holiday_work: (v: FindingValues) => v.staff + "さんの" + v.date + "は、お休みにあたる曜日の勤務です。" + v.count2 + "歳になっていない方なので、確かめてください",
  legal_minor_holiday_work_many: (v: FindingValues) => v.staff + "さんは、お休みにあたる曜日の勤務が" + v.times + "日あります。" + v.count2 + "歳になっていない方なので、確かめてください（" + v.date + "など）",
  unknown: () => "気になるところがあります",
};
