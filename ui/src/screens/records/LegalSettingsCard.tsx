import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { T } from "../../dictionary";
import { saveLegalSettings } from "../../frame/commands";
import { errorText } from "../../frame/errorText";
import { useOwnSave } from "../../frame/useOwnSave";
import { Loaded } from "../../frame/Loaded";
import { LoadFailed } from "../../frame/LoadFailed";
import type { LegalSettings } from "../../frame/records";
import type { ViewLoad } from "../../frame/load";
import css from "./Card.module.css";
import { buildPairs, hourFieldText, legalTyped, readNumber, typeHours, valuesFromSettings, type LegalValues } from "./legalForm";

// Shown only inside the company's store settings, which bring this text with them.
export const BACK_TO_SAVED = "保存前の設定に戻す";

interface Props {
  // What the card is called where a question names what it holds unsaved: its title where it stands
  // alone, more where the screen shows it for one of several stores.
  heldAs?: string;
  onDirty?: (dirty: boolean) => void;
  onSaved?: () => void;
}

function Group({ title, children }: { title?: ReactNode; children: ReactNode }) {
  return (
    <fieldset className={css.group}>
      {title !== undefined && <legend className={css.groupTitle}>{title}</legend>}
      {children}
    </fieldset>
  );
}

// The form starts from the settings as stored; settings that could not be read are told as such,
// never offered as a form of usual values that a save would write over the stored ones. The settings
// are read once by the screen, whose other cards (the night hours) are drawn from the same read.
export function LegalSettingsCard({ settings, ...props }: Props & { settings: ViewLoad<LegalSettings> }) {
  return (
    <Loaded
      loads={[settings]}
      waiting={null}
      failed={(error, retry, cause) => (
        <section className={css.card} aria-label={T.legal.title} data-card="legal">
          <h3 className={css.title}>{T.legal.title}</h3>
          <LoadFailed error={error} cause={cause} onRetry={retry} compact />
        </section>
      )}
    >
      {(read) => <LegalSettingsForm settings={read} {...props} />}
    </Loaded>
  );
}

function LegalSettingsForm({ settings, heldAs = T.legal.title, onDirty, onSaved }: Props & { settings: LegalSettings }) {
  const first = useMemo(() => valuesFromSettings(settings), [settings]);
  const [values, setValues] = useState<LegalValues>(first);
  const [snapshot, setSnapshot] = useState<LegalValues>(first);
  const [pending, setPending] = useState<Record<string, string>>({});
  // Why the last press sent nothing (a number that does not read), and why the store refused what it
  // sent: the refusal is told until a save stores the settings or the user lets them go.
  const [fault, setFault] = useState<string | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const [saved, setSaved] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const dirty = legalTyped(values, snapshot, pending);
  // Going back to the settings as stored lets go of what was typed, and of a refusal.
  const own = useOwnSave(heldAs, dirty, () => {
    setValues(snapshot);
    setPending({});
    setFault(null);
    setRefusal(null);
    setSaved(null);
  });
  // Held in a ref so that a new callback on each render of the owner neither re-reports nor resets.
  const dirtyRef = useRef(onDirty);
  dirtyRef.current = onDirty;
  useEffect(() => {
    dirtyRef.current?.(dirty);
  }, [dirty]);
  useEffect(() => () => dirtyRef.current?.(false), []);

  const set = (key: string, value: string | null) => setValues((v) => ({ ...v, [key]: value }));
  const setMany = (part: LegalValues) => setValues((v) => ({ ...v, ...part }));
  const flag = (key: string) => values[key] === "1";
  const text = (key: string) => values[key] ?? "";

  const hourField = (key: string, label: string) => (
    <label className={css.line}>
      <span className={css.lineLabel}>{label}</span>
      <input
        className={css.short}
        inputMode="decimal"
        aria-label={label}
        value={hourFieldText(values, pending, key)}
        onChange={(e) => {
          const next = typeHours(values, pending, key, e.target.value);
          setValues(next.values);
          setPending(next.pending);
        }}
      />
      <span className={css.unit}>{T.legal.hourUnit}</span>
    </label>
  );

  const textField = (key: string, label: string, unit?: string) => (
    <label className={css.line}>
      <span className={css.lineLabel}>{label}</span>
      <input
        className={css.short}
        inputMode="decimal"
        aria-label={label}
        value={text(key)}
        onChange={(e) => set(key, e.target.value)}
      />
      {unit && <span className={css.unit}>{unit}</span>}
    </label>
  );

  const checkBox = (key: string, label: string) => (
    <label className={css.check}>
      <input type="checkbox" checked={flag(key)} onChange={(e) => set(key, e.target.checked ? "1" : "0")} />
      <span>{label}</span>
    </label>
  );

  const weekdayChoice = (key: string, label: string, withNone: boolean) => (
    <div className={css.line} role="radiogroup" aria-label={label}>
      <span className={css.lineLabel}>{label}</span>
      <span className={css.pills}>
        {withNone && (
          <button
            type="button"
            role="radio"
            aria-checked={values[key] === null}
            className={values[key] === null ? css.pillOn : css.pill}
            onClick={() => set(key, null)}
          >
            {T.legal.legalHolidayNone}
          </button>
        )}
        {T.format.weekdays.map((letter, i) => (
          <button
            key={i}
            type="button"
            role="radio"
            aria-checked={values[key] === String(i)}
            className={values[key] === String(i) ? css.pillOn : css.pill}
            onClick={() => set(key, String(i))}
          >
            {letter}
          </button>
        ))}
      </span>
    </div>
  );

  const minutesOf = (key: string) => readNumber(values[key] ?? null) ?? 0;

  const save = async () => {
    setFault(null);
    setSaved(null);
    const built = buildPairs(values, snapshot, pending);
    if ("error" in built) {
      setFault(built.error);
      return;
    }
    const { pairs } = built;
    setBusy(true);
    try {
      // Nothing changed is stored already: that save sends nothing, and a refusal held is let go.
      await own.save(async () => {
        if (pairs.length > 0) await saveLegalSettings(pairs);
      });
    } catch (e) {
      setRefusal(errorText(e));
      setBusy(false);
      return;
    }
    if (pairs.length > 0) onSaved?.();
    const merged = { ...values, ...Object.fromEntries(pairs) };
    setValues(merged);
    setSnapshot(merged);
    setPending({});
    setRefusal(null);
    setSaved(T.legal.saved);
    setBusy(false);
  };

  const special = flag("special_workplace");

  return (
    <section className={css.card} aria-label={T.legal.title} data-card="legal">
      <h3 className={css.title}>{T.legal.title}</h3>
      <p className={css.para}>{T.legal.intro}</p>
      {onDirty && (
        <button type="button" className={css.secondary} onClick={own.letGo}>
          {BACK_TO_SAVED}
        </button>
      )}
      <p className={css.note}>{T.legal.disclaimer}</p>

      <Group title={T.legal.weeklyPickTitle}>
        <label className={css.radio}>
          <input
            type="radio"
            name="weekly-pick"
            checked={!special}
            onChange={() => setMany({ special_workplace: "0", weekly_limit_min: "2400" })}
          />
          <span>{T.legal.weeklyPick40}</span>
        </label>
        <label className={css.radio}>
          <input
            type="radio"
            name="weekly-pick"
            checked={special}
            onChange={() => setMany({ special_workplace: "1", weekly_limit_min: "2640" })}
          />
          <span>{T.legal.weeklyPick44}</span>
        </label>
        <p className={css.hint}>{T.legal.weeklyPickHint}</p>
        <p className={css.note}>{T.legal.weeklyPickNotice}</p>
      </Group>

      <Group title={T.legal.holidayTitle}>
        {textField("holiday_per_week", T.legal.holidayPerWeek, T.legal.holidayPerWeekUnit)}
        {weekdayChoice("legal_holiday_weekday", T.legal.legalHolidayWeekday, true)}
        <p className={css.hint}>{T.legal.legalHolidayHint}</p>
        {weekdayChoice("week_start", T.legal.weekStart, false)}
        <p className={css.hint}>{T.legal.weekStartHint}</p>
      </Group>

      <Group title={T.legal.otTitle}>
        {checkBox("has_36", T.legal.has36)}
        <p className={css.hint}>{T.legal.has36Hint}</p>
        {flag("has_36") && (
          <>
            <label className={css.line}>
              <span className={css.lineLabel}>{T.legal.otYearStart}</span>
              <select
                className={css.select}
                aria-label={T.legal.otYearStart}
                value={values.ot_year_start_month ?? "4"}
                onChange={(e) => set("ot_year_start_month", e.target.value)}
              >
                {Array.from({ length: 12 }, (_, i) => (
                  <option key={i} value={String(i + 1)}>
                    {i + 1}
                  </option>
                ))}
              </select>
              <span className={css.unit}>{T.legal.otYearStartUnit}</span>
            </label>
            {checkBox("special_clause", T.legal.specialClause)}
            <p className={css.hint}>{T.legal.specialClauseHint}</p>
          </>
        )}
      </Group>

      <Group>
        {checkBox("flex_work", T.legal.flexTitle)}
        <p className={css.hint}>{T.legal.flexHint}</p>
        {flag("flex_work") && <p className={css.note}>{T.legal.flexOnNotice}</p>}
      </Group>

      <Group title={T.legal.rateTitle}>
        {textField("rate_overtime", T.legal.rateOvertime)}
        {textField("rate_overtime_over", T.legal.rateOvertimeOver)}
        {textField("rate_night", T.legal.rateNight)}
        {textField("rate_holiday", T.legal.rateHoliday)}
        <p className={css.hint}>{T.legal.rateHint}</p>
      </Group>

      <Group title={T.legal.minorTitle}>
        {textField("minor_age", T.legal.minorAge, T.legal.minorAgeUnit)}
        <p className={css.hint}>{T.legal.minorHint}</p>
      </Group>

      <details className={css.fold}>
        <summary className={css.foldTitle}>{T.legal.sourceTitle}</summary>
        <Group title={T.legal.basicTitle}>
          {hourField("daily_limit_min", T.legal.dailyLimit)}
          {hourField("weekly_limit_min", T.legal.weeklyLimit)}
        </Group>
        <Group title={T.legal.breakTitle}>
          <p className={css.readOnly}>
            {T.legal.breakRule(T.format.hours(minutesOf("break_th1_min")), T.format.hours(minutesOf("break_need1_min")))}
          </p>
          <p className={css.readOnly}>
            {T.legal.breakRule(T.format.hours(minutesOf("break_th2_min")), T.format.hours(minutesOf("break_need2_min")))}
          </p>
        </Group>
        <Group title={T.legal.otTitle}>
          {hourField("ot_month_limit_min", T.legal.otMonthLimit)}
          {hourField("ot_year_limit_min", T.legal.otYearLimit)}
          {hourField("ot_year_special_min", T.legal.otYearSpecial)}
          {hourField("total_month_limit_min", T.legal.totalMonthLimit)}
          <p className={css.hint}>{T.legal.totalMonthLimitHint}</p>
          {hourField("total_avg_limit_min", T.legal.totalAvgLimit)}
          <p className={css.hint}>{T.legal.totalAvgLimitHint}</p>
          {hourField("ot_over_threshold_min", T.legal.otOverThreshold)}
          {textField("ot_month_over_count", T.legal.otMonthOverCount, T.legal.otMonthOverCountUnit)}
        </Group>
        <p className={css.hint}>{T.legal.sourceBody}</p>
      </details>

      <div className={css.foot}>
        <button type="button" className={css.primary} disabled={busy} onClick={() => void save()}>
          {T.staffForm.save}
        </button>
        {fault !== null && (
          <span className={css.error} role="alert">
            {fault}
          </span>
        )}
        {refusal !== null && (
          <span className={css.error} role="alert">
            {T.change.notSaved + refusal}
          </span>
        )}
        {saved && (
          <span className={css.saved} role="status">
            {saved}
          </span>
        )}
      </div>
    </section>
  );
}
