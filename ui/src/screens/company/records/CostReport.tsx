import { Fragment, useEffect, useRef, useState } from "react";
import { CT } from "../../../dictionary/company";
import { companyCommand } from "../../../frame/commands";
import { errorText, failureCause } from "../../../frame/errorText";
import { Loaded } from "../../../frame/Loaded";
import { keyOf, useLoad } from "../../../frame/useLoad";
import { durationText } from "../../../frame/time";
import { useEditorDialog } from "../../../frame/useEditorDialog";
import { monthStore } from "../../../stores/monthStore";
import { CompanyDialog } from "../CompanyDialog";
import { companyStore } from "../companyStore";
import css from "../Dialog.module.css";
import { DialogFoot } from "../DialogFoot";
import rec from "./Records.module.css";
import { readWages, selectedTotal, WAGE_FIELDS, yenOrUnset, type WageTexts } from "./recordsLogic";
import tab from "../Tab.module.css";
import type { CompanyCostReport, Person } from "../types";
import { Message } from "../Message";
import { useRunOp } from "../useRunOp";
import { personById, storeName } from "../viewLogic";

const C = CT.cost;
export const COST_OPEN_MS = 5 * 60_000;

interface Props {
  basis: string;
  onClose: () => void;
}

// The report the core answered for the PINs as they were checked, and what it was read for: the
// figures open with it rather than read the same report again.
interface Checked {
  key: string;
  revision: number;
  report: CompanyCostReport;
}

// The PINs the figures are read with, once the core took them.
interface Opened {
  pins: Record<string, string>;
  checked: Checked | null;
}

const reportKey = (year: number, month: number, basis: string, pins: Record<string, string>) =>
  keyOf(year, month, basis, pins);

// Locked stores ask for their PINs first; the figures then close by themselves after five minutes.
export function CostReport({ basis, onClose }: Props) {
  const view = companyStore((s) => s.view)!;
  const locked = view.stores.filter((s) => s.store.costLocked);
  const [opened, setOpened] = useState<Opened | null>(locked.length === 0 ? { pins: {}, checked: null } : null);
  const [expiry, setExpiry] = useState(0);

  const close = () => {
    setOpened(null);
    setExpiry(0);
    onClose();
  };

  useEffect(() => {
    if (expiry === 0) return;
    const timer = setTimeout(close, Math.max(0, expiry - Date.now()));
    return () => clearTimeout(timer);
  });

  if (opened === null) {
    return (
      <PinDialog
        stores={locked.map((s) => ({ id: s.id, name: s.name }))}
        basis={basis}
        onCancel={onClose}
        onOpen={(pins, checked) => {
          setOpened({ pins, checked });
          setExpiry(Date.now() + COST_OPEN_MS);
        }}
      />
    );
  }
  return <ReportDialog basis={basis} opened={opened} onClose={close} />;
}

// The PINs are checked by the core as it reads the report with them, before the dialog lets go: a
// PIN it refuses is told in its words (which name the store) and asked again, as a single store
// asks it again; a PIN it could not check (another program holds the data, its place fails) is no
// wrong PIN, and stays typed to be sent again.
function PinDialog({
  stores,
  basis,
  onCancel,
  onOpen,
}: {
  stores: { id: number; name: string }[];
  basis: string;
  onCancel: () => void;
  onOpen: (pins: Record<string, string>, checked: Checked) => void;
}) {
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const [typed, setTyped] = useState<Record<string, string>>({});
  const [error, setError] = useState("");
  const [checking, setChecking] = useState(false);
  const busy = useRef(false);
  const firstField = useRef<HTMLInputElement>(null);

  const check = async () => {
    if (busy.current) return;
    busy.current = true;
    setChecking(true);
    setError("");
    const pins = Object.fromEntries(stores.map((s) => [String(s.id), typed[s.id] ?? ""]));
    const revision = companyStore.getState().revision;
    try {
      const report = (await companyCommand("cost_report", year, month, { basis, pins })) as CompanyCostReport;
      onOpen(pins, { key: reportKey(year, month, basis, pins), revision, report });
    } catch (e) {
      busy.current = false;
      setChecking(false);
      setError(errorText(e));
      if (failureCause(e) === "refused") {
        setTyped({});
        firstField.current?.focus();
      }
    }
  };

  return (
    <CompanyDialog
      label={C.pinLabel}
      title={C.pinTitle}
      onClose={checking ? null : onCancel}
      form={{ id: "company-pins", onSubmit: () => void check() }}
      foot={<DialogFoot back={C.pinBack} onBack={onCancel} action={C.pinOpen} busy={checking} form="company-pins" />}
    >
      <p className={css.text}>{C.pinText}</p>
      {stores.map((s, i) => (
        <label key={s.id} className={css.field}>
          <span className={css.label}>{C.pinField(s.name)}</span>
          <input
            ref={i === 0 ? firstField : undefined}
            type="password"
            className={css.input}
            required
            autoComplete="off"
            value={typed[s.id] ?? ""}
            onChange={(e) => {
              setTyped({ ...typed, [s.id]: e.target.value });
              setError("");
            }}
          />
        </label>
      ))}
      <Message text={error} className={css.alert} role="alert" />
    </CompanyDialog>
  );
}

function ReportDialog({ basis, opened, onClose }: { basis: string; opened: Opened; onClose: () => void }) {
  const pins = opened.pins;
  const view = companyStore((s) => s.view)!;
  const selected = companyStore((s) => s.selected);
  const revision = companyStore((s) => s.revision);
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const [shown, setShown] = useState<"stores" | "people" | "wages">("stores");
  const [wagePerson, setWagePerson] = useState<Person | null>(null);

  // The report of this month, basis and PINs as read; one that failed is told with a retry. A change
  // of the company's data reads it again with the figures read before kept meanwhile.
  // The first read takes the report the PINs were checked with, where it is of this very report.
  const key = reportKey(year, month, basis, pins);
  const checked = useRef(opened.checked);
  const reportLoad = useLoad(
    key,
    () => {
      const ready = checked.current;
      checked.current = null;
      if (ready && ready.key === key && ready.revision === revision) return Promise.resolve(ready.report);
      return companyCommand("cost_report", year, month, { basis, pins }) as Promise<CompanyCostReport>;
    },
    revision,
  );

  const name = (id: number) => personById(view, id)?.staff.name ?? "";
  const nameOfStore = (id: number) => storeName(view, id) ?? "";

  return (
    <>
      <CompanyDialog
        label={C.reportLabel}
        title={C.reportTitle(year, month)}
        size="wider"
        onClose={onClose}
        foot={
          <button type="button" className={css.button} onClick={onClose}>
            {C.close}
          </button>
        }
      >
        <p className={css.text}>
          <strong>{basis === "actual" ? C.basisActual : C.basisPlan}</strong>
        </p>
        <p className={css.hint}>{C.hint}</p>
        <Loaded
          loads={[reportLoad]}
          compact
          waiting={<p className={css.hint}>{C.loading}</p>}
        >
          {(report) => (
            <>
              <div className={rec.figures}>
                <span className={rec.figure}>
                  {C.total}
                  <strong>{C.yen(report.total)}</strong>
                </span>
                <span className={rec.figure}>
                  {C.selectedTotal}
                  <strong>{C.yen(selectedTotal(report, selected))}</strong>
                </span>
              </div>
              <span className={rec.tabs}>
                {(
                  [
                    ["stores", C.viewStores],
                    ["people", C.viewPeople],
                    ["wages", C.viewWages],
                  ] as const
                ).map(([k, label]) => (
                  <button key={k} type="button" className={rec.seg} aria-pressed={shown === k} onClick={() => setShown(k)}>
                    {label}
                  </button>
                ))}
              </span>
              {report.wagesUnset.length > 0 && <p className={css.warn}>{C.wagesUnset(report.wagesUnset.length)}</p>}
              {report.ratesUnset.length > 0 && <p className={css.warn}>{C.ratesUnset}</p>}
              {shown === "stores" && (
                <>
                  <p className={css.hint}>{C.storesHint}</p>
                  <table className={tab.table}>
                    <thead>
                      <tr>
                        <th>{C.colStore}</th>
                        <th className={rec.num}>{C.colMinutes}</th>
                        <th className={rec.num}>{C.colStaff}</th>
                        <th className={rec.num}>{C.colCost}</th>
                      </tr>
                    </thead>
                    <tbody>
                      {report.stores
                        .filter((s) => selected.includes(s.storeId))
                        .map((s) => (
                          <Fragment key={s.storeId}>
                            <tr>
                              <td>
                                <strong>{nameOfStore(s.storeId)}</strong>
                              </td>
                              <td className={rec.num}>{durationText(s.minutes)}</td>
                              <td className={rec.num}>{C.people(s.staff.length)}</td>
                              <td className={rec.num}>{C.yen(s.total)}</td>
                            </tr>
                            <tr>
                              <td colSpan={4}>
                                <details>
                                  <summary>{C.perPerson}</summary>
                                  {s.staff.map((e) => (
                                    <div key={e.personId} className={css.row} style={{ justifyContent: "space-between" }}>
                                      <span>{name(e.personId)}</span>
                                      <span>{C.staffLine(e.days, durationText(e.minutes))}</span>
                                      <span>{C.yen(e.total)}</span>
                                    </div>
                                  ))}
                                </details>
                              </td>
                            </tr>
                          </Fragment>
                        ))}
                    </tbody>
                  </table>
                </>
              )}
              {shown === "people" && (
                <table className={tab.table}>
                  <thead>
                    <tr>
                      {[C.colPerson, C.colDays, C.colWork, C.colOvertime, C.colBase, C.colExtra, C.colMonthly, C.colCommute, C.colAllowance, C.colTotal].map(
                        (h, i) => (
                          <th key={h} className={i > 0 ? rec.num : undefined}>
                            {h}
                          </th>
                        ),
                      )}
                    </tr>
                  </thead>
                  <tbody>
                    {report.staff
                      .filter((r) => r.days > 0)
                      .map((r) => (
                        <tr key={r.staffId}>
                          <td>{name(r.staffId)}</td>
                          <td className={rec.num}>{C.days(r.days)}</td>
                          <td className={rec.num}>{durationText(r.workMin)}</td>
                          <td className={rec.num}>{durationText(r.overtimeMin)}</td>
                          <td className={rec.num}>{C.yen(r.base)}</td>
                          <td className={rec.num}>
                            {C.yen(r.nightExtra + r.overtimeExtra + r.overtimeOverExtra + r.holidayExtra)}
                            <span className={rec.detail}>{C.night + C.yen(r.nightExtra)}</span>
                            <span className={rec.detail}>{C.overtime + C.yen(r.overtimeExtra + r.overtimeOverExtra)}</span>
                            <span className={rec.detail}>{C.holiday + C.yen(r.holidayExtra)}</span>
                          </td>
                          <td className={rec.num}>{C.yen(r.monthly)}</td>
                          <td className={rec.num}>{C.yen(r.commute)}</td>
                          <td className={rec.num}>{C.yen(r.allowance)}</td>
                          <td className={rec.num}>
                            <strong>{C.yen(r.total)}</strong>
                          </td>
                        </tr>
                      ))}
                  </tbody>
                </table>
              )}
              {shown === "wages" && (
                <>
                  <p className={css.hint}>{C.wagesHint}</p>
                  <table className={tab.table}>
                    <thead>
                      <tr>
                        <th>{C.colPerson}</th>
                        <th>{C.colHome}</th>
                        <th className={rec.num}>{C.colHourly}</th>
                        <th className={rec.num}>{C.colMonthlyWage}</th>
                        <th className={rec.num}>{C.colCommuteFee}</th>
                        <th className={rec.num}>{C.colAllowanceFee}</th>
                        <th />
                      </tr>
                    </thead>
                    <tbody>
                      {view.people.map((p) => (
                        <tr key={p.staff.id}>
                          <td>{p.staff.name}</td>
                          <td>{nameOfStore(p.homeStoreId)}</td>
                          <td className={rec.num}>{yenOrUnset(p.staff.hourlyWage)}</td>
                          <td className={rec.num}>{yenOrUnset(p.staff.monthlyWage)}</td>
                          <td className={rec.num}>{yenOrUnset(p.staff.commuteFee)}</td>
                          <td className={rec.num}>{yenOrUnset(p.staff.allowance)}</td>
                          <td className={rec.num}>
                            <button type="button" className={css.button} aria-label={C.editLabel(p.staff.name)} onClick={() => setWagePerson(p)}>
                              {C.edit}
                            </button>
                          </td>
                        </tr>
                      ))}
                    </tbody>
                  </table>
                </>
              )}
            </>
          )}
        </Loaded>
      </CompanyDialog>
      {wagePerson && <WageEditor person={wagePerson} pins={pins} onClose={() => setWagePerson(null)} />}
    </>
  );
}

const text = (v: number | null) => (v === null ? "" : String(v));

// Amounts other than the stored ones, or refused, are held unsaved: every way out asks first.
function WageEditor({ person, pins, onClose }: { person: Person; pins: Record<string, string>; onClose: () => void }) {
  const [stored] = useState<WageTexts>(() => ({
    hourlyWage: text(person.staff.hourlyWage),
    monthlyWage: text(person.staff.monthlyWage),
    commuteFee: text(person.staff.commuteFee),
    allowance: text(person.staff.allowance),
  }));
  const [texts, setTexts] = useState<WageTexts>(stored);
  const typed = WAGE_FIELDS.some(([key]) => texts[key] !== stored[key]);
  const editor = useEditorDialog(C.editorTitle(person.staff.name), typed, onClose);
  const { running: saving, error, setError, run } = useRunOp(onClose, editor.save);

  const save = async () => {
    const read = readWages(texts);
    if ("error" in read) {
      setError(read.error);
      return;
    }
    await run("wages", { personId: person.staff.id, pins, ...read.wages });
  };

  return (
    <CompanyDialog
      label={C.editorLabel}
      title={C.editorTitle(person.staff.name)}
      onClose={saving ? null : editor.leave}
      foot={<DialogFoot back={C.closeUnsaved} onBack={editor.leave} action={C.save} busy={saving} onAction={() => void save()} />}
      question={editor.question}
    >
      <div className={css.row}>
        {WAGE_FIELDS.map(([key, label]) => (
          <label key={key} className={css.field}>
            <span className={css.label}>{label + C.yenSuffix}</span>
            <input
              className={css.input}
              inputMode="numeric"
              disabled={saving}
              value={texts[key]}
              onChange={(e) => setTexts({ ...texts, [key]: e.target.value })}
            />
          </label>
        ))}
      </div>
      <p className={css.hint}>{C.editorHint}</p>
      <Message text={error} className={css.alert} role="alert" />
    </CompanyDialog>
  );
}
