import { CT } from "../../../dictionary/company";
import css from "../CompanyScreen.module.css";
import { companyStore } from "../companyStore";
import { issueDate, personById, shownIssues, storeName } from "../viewLogic";

const F = CT.frame;

export function IssuesTab() {
  const view = companyStore((s) => s.view);
  const selected = companyStore((s) => s.selected);
  if (!view) return null;
  const issues = shownIssues(view.issues, selected);
  const nameOfStore = (id: number | null) => storeName(view, id) ?? "";
  const personName = (id: number | null) => personById(view, id)?.staff.name ?? "";
  return (
    <section aria-label={F.issuesHeading} className={css.foldBody}>
      <h2 className={css.heading}>{F.issuesHeading}</h2>
      <p className={css.lead}>{F.issuesLead}</p>
      {issues.length === 0 ? (
        <p className={css.hint}>{F.issuesNone}</p>
      ) : (
        <ul className={css.issues}>
          {issues.map((issue, i) => (
            <li key={i} className={css.issue}>
              <span className={css.issueDate}>{issueDate(issue.date)}</span>
              <span className={css.issueWho}>
                {nameOfStore(issue.storeId)}
                {issue.personId !== null ? "　" + personName(issue.personId) : ""}
              </span>
              <span className={issue.kind === "shortage" ? css.markShort : css.markRule}>
                {issue.kind === "shortage" ? F.issueShortage : F.issueConstraint}
              </span>
              <span>{issue.message}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
