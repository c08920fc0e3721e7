import { useMemo, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { CT } from "../../../dictionary/company";
import { companyExport, companyPrint } from "../../../frame/commands";
import { allRead, dataOf } from "../../../frame/load";
import { Loaded } from "../../../frame/Loaded";
import { keyOf, useLoad } from "../../../frame/useLoad";
import { cleanSvg } from "../../../frame/printSheets";
import { monthStore } from "../../../stores/monthStore";
import { CompanyDialog } from "../CompanyDialog";
import { companyStore } from "../companyStore";
import css from "../Dialog.module.css";
import out from "./Output.module.css";
import { printPages } from "./printPages";
import { useFileOutput } from "./useFileOutput";
import { Message } from "../Message";
import { PersonOptions } from "../NameOptions";

const O = CT.output;
type Kind = "store" | "overview" | "person";
const KINDS: Kind[] = ["store", "overview", "person"];
const NO_PAGES: string[] = [];

export function PrintDialog({ onClose }: { onClose: () => void }) {
  const view = companyStore((s) => s.view)!;
  // The same stores read again arrive as a new array; they ask for no new pages.
  const selected = companyStore(useShallow((s) => s.selected));
  const year = monthStore((s) => s.year);
  const month = monthStore((s) => s.month);
  const [kind, setKind] = useState<Kind>("store");
  const [personId, setPersonId] = useState(view.people[0]?.staff.id ?? 0);
  const { busy, error, notice, saveAs } = useFileOutput();

  const who = kind === "person" ? personId : null;
  // The pages as made for this choice; pages that failed are told with a retry, never counted as none.
  const pagesLoad = useLoad(keyOf(year, month, kind, who, selected), () => companyPrint(year, month, kind, selected, who));
  const pages = dataOf(pagesLoad.load) ?? NO_PAGES;

  const shown = useMemo(() => pages.map(cleanSvg), [pages]);

  const savePdf = () =>
    saveAs(
      { defaultPath: O.pdfName(year, month, O.kindWords[kind]), filters: [{ name: O.pdfFilter, extensions: ["pdf"] }] },
      (path) => companyExport(year, month, kind, selected, who, path),
      O.pdfSaved,
    );

  const hasConstraint = view.issues.some((i) => i.kind === "constraint");

  return (
    <CompanyDialog
      label={O.printLabel}
      title={O.printTitle}
      size="wider"
      onClose={busy ? null : onClose}
      foot={
        <>
          <button type="button" className={css.button} disabled={busy} onClick={onClose}>
            {O.close}
          </button>
          <button type="button" className={css.button} disabled={busy || pages.length === 0} onClick={() => void savePdf()}>
            {O.savePdf}
          </button>
          <button type="button" className={css.primary} disabled={busy || pages.length === 0} onClick={() => printPages(pages)}>
            {O.print}
          </button>
        </>
      }
    >
      <div className={css.row}>
        <span className={css.label}>{O.kind}</span>
        {KINDS.map((k) => (
          <label key={k} className={css.check}>
            <input type="radio" name="company-print-kind" checked={kind === k} onChange={() => setKind(k)} />
            {O.kinds[k]}
          </label>
        ))}
      </div>
      <div className={css.row}>
        {kind === "person" && (
          <label className={css.row}>
            {O.person}
            <select className={css.input} value={personId} onChange={(e) => setPersonId(Number(e.target.value))}>
              <PersonOptions people={view.people} />
            </select>
          </label>
        )}
        {allRead(pagesLoad) && <span className={css.hint}>{O.pages(pages.length)}</span>}
      </div>
      <p className={css.hint}>{O.printHint}</p>
      {hasConstraint && <p className={css.warn}>{O.printWarn}</p>}
      <Message text={error} className={css.alert} role="alert" />
      <Message text={notice} className={out.notice} role="status" />
      <div className={out.preview}>
        <Loaded
          loads={[pagesLoad]}
          compact
          waiting={<p className={css.hint}>{O.making}</p>}
        >
          {() => shown.map((svg, i) => <div key={i} className={out.page} dangerouslySetInnerHTML={{ __html: svg }} />)}
        </Loaded>
      </div>
    </CompanyDialog>
  );
}
