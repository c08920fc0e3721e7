import { CT } from "../../dictionary/company";
import { hhmm, nextDayValue, timeFieldValue } from "./fields";
import css from "./Dialog.module.css";

interface Props {
  value: number;
  onChange: (value: number) => void;
  nextDay?: boolean;
  disabled?: boolean;
  label?: string;
}

// A clock input in quarter hours; with the next-day box a time after midnight stays on the next day.
export function TimeField({ value, onChange, nextDay = false, disabled = false, label = CT.frame.timeLabel }: Props) {
  return (
    <span className={css.row}>
      <input
        type="time"
        className={css.input}
        aria-label={label}
        step={900}
        value={hhmm(value)}
        disabled={disabled}
        onChange={(e) => {
          if (e.target.value === "") return;
          onChange(timeFieldValue(value, e.target.value));
        }}
      />
      {nextDay && (
        <label className={css.check}>
          <input
            type="checkbox"
            checked={value >= 1440}
            disabled={disabled}
            onChange={(e) => onChange(nextDayValue(value, e.target.checked))}
          />
          {CT.frame.nextDay}
        </label>
      )}
    </span>
  );
}
