import { CT } from "../../dictionary/company";
import css from "./CompanyScreen.module.css";
import { companyStore } from "./companyStore";
import { issueDate, shownIssues } from "./viewLogic";

const F = CT.frame;

export function IssuesTab() {
  const view = companyStore((s) => s.view);
  const selected = companyStore((s) => s.selected);
  if (!view) return null;
  const issues = shownIssues(view.issues, selected);
  const storeName = (id: number | null) => view.stores.find((s) => s.id === id)?.name ?? "";
  const personName = (id: number | null) => view.people.find((p) => p.staff.id === id)?.staff.name ?? "";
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
                {storeName(issue.storeId)}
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
