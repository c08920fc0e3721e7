import type { Role, TimeNeed, TimeRange } from "../../../frame/records";
import css from "./TimeEditors.module.css";
import {
  clampCount,
  MAX_RANGES,
  needAfter,
  normaliseWeek,
  quarterLabel,
  quarterOptions,
  rangeAfter,
  rangesText,
  rolesOfNeed,
  setRoleCount,
  type Week,
} from "./rulesLogic";

const DAY_LETTERS = ["日", "月", "火", "水", "木", "金", "土"];
// Monday first, Sunday last.
export const WEEK_ORDER = [1, 2, 3, 4, 5, 6, 0];

export function dayLabel(weekday: number): string {
  return DAY_LETTERS[weekday] + "曜";
}

export function QuarterHourSelect({
  value,
  onChange,
  min = 0,
  max = 1440,
  label,
}: {
  value: number;
  onChange: (v: number) => void;
  min?: number;
  max?: number;
  label: string;
}) {
  return (
    <select className={css.time} aria-label={label} value={value} onChange={(e) => onChange(Number(e.target.value))}>
      {quarterOptions(value, min, max).map((m) => (
        <option key={m} value={m}>
          {quarterLabel(m)}
        </option>
      ))}
    </select>
  );
}

export function RangeListEditor({
  ranges,
  onChange,
  label,
}: {
  ranges: TimeRange[];
  onChange: (r: TimeRange[]) => void;
  label: string;
}) {
  const put = (i: number, r: TimeRange) => onChange(ranges.map((x, j) => (j === i ? r : x)));
  return (
    <div className={css.ranges}>
      {ranges.map((r, i) => (
        <div key={i} className={css.range}>
          <QuarterHourSelect label={`${label}${i + 1}開始`} value={r.startMin} onChange={(v) => put(i, { ...r, startMin: v })} />
          <span>〜</span>
          <QuarterHourSelect label={`${label}${i + 1}終了`} value={r.endMin} onChange={(v) => put(i, { ...r, endMin: v })} />
          <button
            type="button"
            className={css.link}
            aria-label={`${label}${i + 1}を削除`}
            onClick={() => onChange(ranges.filter((_, j) => j !== i))}
          >
            削除
          </button>
        </div>
      ))}
      {ranges.length < MAX_RANGES && (
        <button type="button" className={css.add} onClick={() => onChange([...ranges, rangeAfter(ranges)])}>
          ＋ 時間帯を追加
        </button>
      )}
    </div>
  );
}

export function WeeklyRangesEditor({
  value,
  common,
  onChange,
  closedLabel = "出勤不可",
}: {
  value: Week<TimeRange[]> | null | undefined;
  common: Week<TimeRange[]>;
  onChange: (v: Week<TimeRange[]>) => void;
  closedLabel?: string;
}) {
  const week = normaliseWeek(value);
  const set = (d: number, entry: TimeRange[] | null) => onChange(week.map((e, i) => (i === d ? entry : e)));
  return (
    <div className={css.week}>
      {WEEK_ORDER.map((d) => {
        const entry = week[d];
        const mode = entry === null ? "common" : entry.length > 0 ? "own" : "closed";
        const shared = common[d] ?? null;
        return (
          <div key={d} className={css.weekRow}>
            <span className={d === 0 ? `${css.day} ${css.sun}` : d === 6 ? `${css.day} ${css.sat}` : css.day}>
              {dayLabel(d)}
            </span>
            <select
              aria-label={dayLabel(d)}
              value={mode}
              onChange={(e) => {
                const v = e.target.value;
                if (v === "common") set(d, null);
                else if (v === "closed") set(d, []);
                else set(d, shared && shared.length > 0 ? shared.map((r) => ({ ...r })) : [{ startMin: 540, endMin: 1080 }]);
              }}
            >
              <option value="common">共通設定を使う</option>
              <option value="own">時間を指定</option>
              <option value="closed">{closedLabel}</option>
            </select>
            {mode === "common" && (
              <span className={css.hint}>
                {shared === null ? "時間制限なし" : shared.length > 0 ? rangesText(shared) : closedLabel}
              </span>
            )}
            {mode === "own" && <RangeListEditor label={dayLabel(d)} ranges={entry!} onChange={(r) => set(d, r)} />}
          </div>
        );
      })}
    </div>
  );
}

export function TimeNeedEditor({
  needs,
  roles,
  onChange,
}: {
  needs: TimeNeed[];
  roles: Role[];
  onChange: (n: TimeNeed[]) => void;
}) {
  const put = (i: number, n: TimeNeed) => onChange(needs.map((x, j) => (j === i ? n : x)));
  return (
    <div className={css.needs}>
      {needs.map((n, i) => (
        <div key={i} className={css.need}>
          <div className={css.range}>
            <QuarterHourSelect label={`時間帯${i + 1}開始`} value={n.startMin} onChange={(v) => put(i, { ...n, startMin: v })} />
            <span>〜</span>
            <QuarterHourSelect label={`時間帯${i + 1}終了`} value={n.endMin} onChange={(v) => put(i, { ...n, endMin: v })} />
            <span className={css.total}>
              合計{" "}
              <input
                type="number"
                min={0}
                max={300}
                aria-label={`時間帯${i + 1}の合計`}
                value={n.total}
                onChange={(e) => put(i, { ...n, total: clampCount(e.target.value, 300) })}
              />{" "}
              人以上
            </span>
            <button type="button" className={css.link} onClick={() => onChange(needs.filter((_, j) => j !== i))}>
              時間帯を削除
            </button>
          </div>
          {roles.length > 0 && (
            <div className={css.roleCounts}>
              <span className={css.sub}>うち、役割の内訳</span>
              {rolesOfNeed(n, roles).map((r) => (
                <label key={r.id} className={css.roleCount}>
                  {r.name}
                  <input
                    type="number"
                    min={0}
                    max={300}
                    value={n.roles?.find((x) => x.roleId === r.id)?.count ?? 0}
                    onChange={(e) => put(i, setRoleCount(n, r.id, clampCount(e.target.value, 300)))}
                  />
                  人
                </label>
              ))}
            </div>
          )}
        </div>
      ))}
      <button type="button" className={css.add} onClick={() => onChange([...needs, needAfter(needs)])}>
        ＋ 必要人数の時間帯を追加
      </button>
    </div>
  );
}
