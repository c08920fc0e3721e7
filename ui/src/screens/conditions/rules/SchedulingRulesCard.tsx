import { useEffect, useState } from "react";
import { saveSchedulingRules } from "../../../frame/commands";
import { errorText } from "../../../frame/errorText";
import { replacingStore } from "../../../frame/replacing";
import type { DateNeeds, NeedProfile, Role, SchedulingRules, ShiftPattern, Staff, TimeNeed, TimeRange } from "../../../frame/records";
import { dateText, defaultBreakStart } from "../../../frame/time";
import { conditionsChanged, monthStore } from "../../../stores/monthStore";
import { staffStore } from "../../../stores/staffStore";
import card from "../Card.module.css";
import css from "./SchedulingRulesCard.module.css";
import {
  addPair,
  applyToDate,
  copyNeeds,
  newProfileId,
  normaliseWeek,
  replaceRule,
  rulesChanged,
  setWeekday,
  shownRules,
  storeCommonHours,
  weekdayNeedsStart,
  type PatternRule,
  type Week,
} from "./rulesLogic";
import { RULES_TITLE, rulesSaveRefused, rulesSaveStored } from "./rulesHeld";
import { dayLabel, QuarterHourSelect, TimeNeedEditor, WEEK_ORDER, WeeklyRangesEditor } from "./TimeEditors";

const TABS = ["曜日別の営業時間", "時間帯ごとの人数", "人数パターン・日付指定", "同時勤務を避ける", "休憩・勤務後の休み"];

export function SchedulingRulesCard() {
  const rules = monthStore((s) => s.rules);
  const draft = monthStore((s) => s.schedulingDraft);
  const store = monthStore((s) => s.store);
  const patterns = monthStore((s) => s.patterns);
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const roles = staffStore((s) => s.roles);
  const staff = staffStore((s) => s.staff);
  const [tab, setTab] = useState(0);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [justSaved, setJustSaved] = useState(false);

  const shown = shownRules(rules, draft);
  const changed = rulesChanged(rules, shown);
  const common = storeCommonHours(store);

  // While edits wait unsaved, reloading the window asks first; not where the user has already been
  // asked and chose to go on (the page sent away by what replaces the data shown).
  useEffect(() => {
    if (draft === null) return;
    const ask = (e: BeforeUnloadEvent) => {
      if (monthStore.getState().schedulingDraft === null || replacingStore.getState().sentAway) return;
      e.preventDefault();
      e.returnValue = "";
    };
    window.addEventListener("beforeunload", ask);
    return () => window.removeEventListener("beforeunload", ask);
  }, [draft]);

  const change = (p: Partial<SchedulingRules>) => {
    monthStore.getState().setSchedulingDraft({ ...shown, ...p });
    setError(null);
    setJustSaved(false);
  };

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      await saveSchedulingRules(shown);
      rulesSaveStored();
      monthStore.getState().setSchedulingDraft(null);
      await monthStore.getState().load();
      conditionsChanged();
      setJustSaved(true);
    } catch (e) {
      rulesSaveRefused();
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className={card.card} aria-label={RULES_TITLE}>
      <h3 className={card.title}>{RULES_TITLE}</h3>
      <p className={card.hint}>必要な項目だけ設定できます。何も指定していない曜日は、これまでの共通設定を使います。</p>
      <div className={css.tabs} role="tablist">
        {TABS.map((t, i) => (
          <button
            key={t}
            type="button"
            role="tab"
            aria-selected={i === tab}
            className={i === tab ? `${css.tab} ${css.tabOn}` : css.tab}
            onClick={() => setTab(i)}
          >
            {t}
          </button>
        ))}
      </div>
      <div className={css.body}>
        {tab === 0 && <OpeningTab rules={shown} common={common} onChange={change} />}
        {tab === 1 && <WeekdayNeedsTab rules={shown} common={common} roles={roles} onChange={change} />}
        {tab === 2 && <ProfilesTab rules={shown} roles={roles} firstDate={dateText(year, month, 1)} onChange={change} />}
        {tab === 3 && <PairsTab rules={shown} staff={staff} onChange={change} />}
        {tab === 4 && <PatternRulesTab rules={shown} patterns={patterns} onChange={change} />}
      </div>
      {error !== null && (
        <div className={css.alert} role="alert">
          {error}
        </div>
      )}
      <div className={css.foot}>
        <button type="button" className={card.primary} disabled={!changed || saving} onClick={() => void save()}>
          {saving ? "保存しています…" : "この条件を保存"}
        </button>
        {changed && (
          <>
            <button
              type="button"
              className={card.secondary}
              onClick={() => {
                monthStore.getState().setSchedulingDraft(null);
                setError(null);
              }}
            >
              保存前の状態に戻す
            </button>
            <span className={css.unsaved}>変更はまだ保存されていません</span>
          </>
        )}
        {justSaved && !changed && <span className={css.saved}>保存しました。自動作成と人数の確認に反映します。</span>}
      </div>
    </section>
  );
}

type TabProps = { rules: SchedulingRules; onChange: (p: Partial<SchedulingRules>) => void };

function OpeningTab({ rules, common, onChange }: TabProps & { common: Week<TimeRange[]> }) {
  return (
    <>
      <p className={card.hint}>
        午前・午後など、1日に複数の営業時間を登録できます。営業時間外でも開店準備・片付けの勤務を入れられます。休診時間はスタッフの休憩にはなりません。
      </p>
      <WeeklyRangesEditor
        value={rules.openingHours}
        common={common}
        closedLabel="休業"
        onChange={(v) => onChange({ openingHours: v })}
      />
      <p className={card.hint} style={{ marginTop: 8 }}>
        臨時休業・特別営業日は、下のカレンダーで指定します。
      </p>
    </>
  );
}

function WeekdayNeedsTab({ rules, common, roles, onChange }: TabProps & { common: Week<TimeRange[]>; roles: Role[] }) {
  const [day, setDay] = useState(1);
  const week = normaliseWeek(rules.weekdayNeeds);
  const needs = week[day];
  const set = (d: number, v: TimeNeed[] | null) => onChange({ weekdayNeeds: setWeekday(rules.weekdayNeeds, d, v) });
  const profiles = rules.profiles.filter((p) => !p.archived);
  return (
    <>
      <p className={card.hint}>
        「この時間に何人必要か」を決めると、自動作成で早番・遅番などを組み合わせます。人数は最低人数です。役割の人数は合計の内訳で、同じ時間に一人を二重に数えません。
      </p>
      <div className={css.days}>
        {WEEK_ORDER.map((d) => (
          <button
            key={d}
            type="button"
            aria-pressed={d === day}
            className={d === day ? `${css.dayButton} ${css.dayOn}` : css.dayButton}
            onClick={() => setDay(d)}
          >
            {dayLabel(d) + (week[d] ? " ●" : "")}
          </button>
        ))}
      </div>
      <label className={css.check}>
        <input
          type="checkbox"
          checked={needs !== null}
          onChange={(e) => set(day, e.target.checked ? weekdayNeedsStart(rules, common, day) : null)}
        />
        {dayLabel(day)}の人数を時間帯で指定する
      </label>
      {needs ? (
        <>
          <TimeNeedEditor needs={needs} roles={roles} onChange={(n) => set(day, n)} />
          <div className={card.row} style={{ marginTop: 10 }}>
            <button
              type="button"
              className={card.secondary}
              onClick={() => {
                let w = rules.weekdayNeeds;
                for (const d of [1, 2, 3, 4, 5]) w = setWeekday(w, d, copyNeeds(needs));
                onChange({ weekdayNeeds: w });
              }}
            >
              この人数を月〜金にも使う
            </button>
            {profiles.length > 0 && (
              <select
                aria-label="保存した人数パターンからコピー"
                value=""
                onChange={(e) => {
                  const p = profiles.find((x) => x.id === e.target.value);
                  if (p) set(day, copyNeeds(p.needs));
                }}
              >
                <option value="">保存した人数パターンからコピー</option>
                {profiles.map((p) => (
                  <option key={p.id} value={p.id}>
                    {p.name}
                  </option>
                ))}
              </select>
            )}
          </div>
          <p className={card.hint}>
            登録した時間帯以外には、必要人数を置きません。0人は配置不要です。スタッフの休憩時間は人数に含みません。
          </p>
        </>
      ) : (
        <p className={card.hint}>下の「必要な人数」で設定した、勤務パターンごとの人数を使います。</p>
      )}
    </>
  );
}

function ProfilesTab({ rules, roles, firstDate, onChange }: TabProps & { roles: Role[]; firstDate: string }) {
  const [date, setDate] = useState(firstDate);
  const [profileId, setProfileId] = useState("");
  useEffect(() => setDate(firstDate), [firstDate]);
  const setProfile = (i: number, p: NeedProfile) => onChange({ profiles: rules.profiles.map((x, j) => (j === i ? p : x)) });
  const active = rules.profiles.filter((p) => !p.archived);
  const prefix = date.slice(0, 7);
  const listed = rules.dateNeeds.filter((d) => d.date.slice(0, 7) === prefix && prefix.length === 7);
  const setDated = (entry: DateNeeds) => onChange({ dateNeeds: rules.dateNeeds.map((d) => (d.date === entry.date ? entry : d)) });
  return (
    <>
      <p className={card.hint}>
        「通常の診療」「土曜午前」「予防接種の日」など、必要な種類を名前付きで追加できます（100種類まで）。日付に適用すると、その時点の人数が保存されます。元のパターンの変更・使用終了で、適用済みの日は変わりません。
      </p>
      {rules.profiles.map((p, i) => (
        <details key={p.id} className={p.archived ? `${css.item} ${css.archived}` : css.item}>
          <summary>
            {(p.name.trim() || "新しい人数パターン") + (p.archived ? "（使用終了）" : "")}
          </summary>
          <div className={card.row} style={{ marginTop: 8 }}>
            <input
              className={card.input}
              maxLength={60}
              aria-label="人数パターンの名前"
              value={p.name}
              onChange={(e) => setProfile(i, { ...p, name: e.target.value })}
            />
            <button
              type="button"
              className={card.secondary}
              onClick={() =>
                onChange({
                  profiles: [...rules.profiles, { id: newProfileId(), name: p.name + "のコピー", archived: false, needs: copyNeeds(p.needs) }],
                })
              }
            >
              複製
            </button>
            <button type="button" className={card.secondary} onClick={() => setProfile(i, { ...p, archived: !p.archived })}>
              {p.archived ? "使用を再開" : "これからは使わない"}
            </button>
          </div>
          <TimeNeedEditor needs={p.needs} roles={roles} onChange={(n) => setProfile(i, { ...p, needs: n })} />
        </details>
      ))}
      <button
        type="button"
        className={card.add}
        onClick={() =>
          onChange({
            profiles: [
              ...rules.profiles,
              {
                id: newProfileId(),
                name: "人数パターン" + (rules.profiles.length + 1),
                archived: false,
                needs: [{ startMin: 540, endMin: 1080, total: 1, roles: [] }],
              },
            ],
          })
        }
      >
        ＋ 人数パターンを作る
      </button>
      <h4 className={css.sub}>日付に人数を指定する</h4>
      <div className={card.row}>
        <input type="date" aria-label="日付" value={date} onChange={(e) => setDate(e.target.value)} />
        <select aria-label="人数の種類" value={profileId} onChange={(e) => setProfileId(e.target.value)}>
          <option value="">この日だけ手入力</option>
          {active.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
        <button
          type="button"
          className={card.secondary}
          disabled={date === ""}
          onClick={() =>
            onChange({ dateNeeds: applyToDate(rules.dateNeeds, date, active.find((p) => p.id === profileId) ?? null) })
          }
        >
          この日に適用
        </button>
      </div>
      <p className={card.hint}>
        優先する順番は「カレンダーの休業 → 日付の人数指定 → 曜日別の人数 → 従来の人数」です。休業日を営業にする場合はカレンダーも変更してください。
      </p>
      {listed.map((d) => (
        <details key={d.date} className={css.item} open={d.date === date}>
          <summary>{d.date + "\u3000" + (d.profileName ?? "この日だけの人数")}</summary>
          <TimeNeedEditor needs={d.needs} roles={roles} onChange={(n) => setDated({ ...d, needs: n })} />
          <button
            type="button"
            className={card.link}
            onClick={() => onChange({ dateNeeds: rules.dateNeeds.filter((x) => x.date !== d.date) })}
          >
            日付指定を解除して曜日の人数に戻す
          </button>
        </details>
      ))}
    </>
  );
}

function PairsTab({ rules, staff, onChange }: TabProps & { staff: Staff[] }) {
  const [a, setA] = useState("");
  const [b, setB] = useState("");
  const [sameDay, setSameDay] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const nameOf = (id: number) => staff.find((s) => s.id === id)?.name ?? "登録済みスタッフ";
  return (
    <>
      <p className={card.hint}>
        自動作成では必ず守ります。人数が足りないときも、この条件を破って埋めません。手直しで重なった場合は「気になるところ」で知らせます。
      </p>
      <div className={card.row}>
        <select aria-label="ひとり目" value={a} onChange={(e) => setA(e.target.value)}>
          <option value="">スタッフを選択</option>
          {staff.map((s) => (
            <option key={s.id} value={s.id}>
              {s.name}
            </option>
          ))}
        </select>
        と
        <select aria-label="ふたり目" value={b} onChange={(e) => setB(e.target.value)}>
          <option value="">スタッフを選択</option>
          {staff
            .filter((s) => String(s.id) !== a)
            .map((s) => (
              <option key={s.id} value={s.id}>
                {s.name}
              </option>
            ))}
        </select>
        <select aria-label="避けかた" value={sameDay ? "1" : "0"} onChange={(e) => setSameDay(e.target.value === "1")}>
          <option value="0">勤務時間が重ならない</option>
          <option value="1">同じ日に出勤しない</option>
        </select>
        <button
          type="button"
          className={card.secondary}
          disabled={a === "" || b === "" || a === b}
          onClick={() => {
            const next = addPair(rules.pairs, Number(a), Number(b), sameDay);
            if (next === null) return setNotice("その組み合わせは登録済みです");
            setNotice(null);
            onChange({ pairs: next });
            setB("");
          }}
        >
          組み合わせを追加
        </button>
      </div>
      {notice !== null && <div className={card.error}>{notice}</div>}
      <ul className={css.pairs}>
        {rules.pairs.map((p) => (
          <li key={p.staffA + ":" + p.staffB}>
            <span>{nameOf(p.staffA) + " ・ " + nameOf(p.staffB)}</span>
            <span className={css.scope}>{p.sameDay ? "同じ日に出勤しない" : "勤務時間が重ならない"}</span>
            <button
              type="button"
              className={card.link}
              onClick={() => onChange({ pairs: rules.pairs.filter((x) => x !== p) })}
            >
              解除
            </button>
          </li>
        ))}
      </ul>
      <p className={card.hint}>
        日をまたぐ夜勤も、実際に重なる時間で判定します。「同じ日に出勤しない」は、同日の出勤と翌日へまたぐ時間の重複を避けます。
      </p>
    </>
  );
}

function PatternRulesTab({ rules, patterns, onChange }: TabProps & { patterns: ShiftPattern[] }) {
  const list = rules.patternRules as unknown as PatternRule[];
  const put = (rule: PatternRule | null, patternId: number) =>
    onChange({ patternRules: replaceRule(list, rule, patternId) as unknown as SchedulingRules["patternRules"] });
  return (
    <>
      <p className={card.hint}>
        休憩は勤務パターンの「休憩○分」を使います。開始時刻を指定していない勤務は、勤務の中ほどに置いた休憩時刻を表示しています。時間帯ごとの人数からは休憩中のスタッフを除きます。
      </p>
      {patterns.map((p) => {
        const own = list.find((r) => r.patternId === p.id);
        const rule: PatternRule = own ?? { patternId: p.id, breakStartMin: null, restAfter: "none" };
        const middle = defaultBreakStart(p.startMin, p.endMin, p.breakMin);
        return (
          <div key={p.id} className={css.item}>
            <div className={css.patternName}>{p.name}</div>
            <div className={card.row}>
              {p.breakMin > 0 ? (
                <>
                  休憩の開始{" "}
                  <QuarterHourSelect
                    label={`${p.name} 休憩の開始`}
                    min={p.startMin}
                    max={p.endMin - p.breakMin}
                    value={rule.breakStartMin ?? middle}
                    onChange={(v) => put({ ...rule, breakStartMin: v }, p.id)}
                  />
                  から{p.breakMin}分
                  {rule.breakStartMin === null && <span className={css.auto}>（中ほどに自動設定）</span>}
                </>
              ) : (
                <span>休憩なし</span>
              )}
            </div>
            <div className={card.row}>
              <select
                aria-label={`${p.name} 勤務後の休み`}
                value={rule.restAfter}
                onChange={(e) => put({ ...rule, restAfter: e.target.value as PatternRule["restAfter"] }, p.id)}
              >
                <option value="none">勤務後の休みは指定しない</option>
                <option value="next_day">勤務開始の翌日は、新たな勤務を入れない</option>
                <option value="after_end">勤務終了の翌日まで、新たな勤務を入れない</option>
              </select>
              {rule.breakStartMin !== null && (
                <button type="button" className={card.secondary} onClick={() => put({ ...rule, breakStartMin: null }, p.id)}>
                  休憩開始を自動設定に戻す
                </button>
              )}
              {own && (
                <button type="button" className={card.link} onClick={() => put(null, p.id)}>
                  この追加設定を解除
                </button>
              )}
            </div>
          </div>
        );
      })}
      <p className={card.hint}>
        例：月曜夜〜火曜朝の夜勤で「勤務開始の翌日」を選ぶと火曜の追加勤務を避け、「勤務終了の翌日まで」を選ぶと水曜も休みにします。夜勤そのものの火曜部分は残ります。前後の月の保存済みシフトにも適用します。
      </p>
    </>
  );
}
