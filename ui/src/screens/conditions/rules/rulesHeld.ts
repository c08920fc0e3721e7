import { T } from "../../../dictionary";
import { reportUnsaved } from "../../../frame/unsaved";
import { monthStore } from "../../../stores/monthStore";
import { rulesChanged, shownRules } from "./rulesLogic";

export const RULES_TITLE = "曜日・時間帯に合わせたシフトの条件";

// Which refusal of a save of the working copy it holds (0: none). The copy stays across screens
// until it is saved or dropped, and so does its refusal.
let refusal = 0;
let refusals = 0;

export function rulesSaveRefused(): void {
  refusal = ++refusals;
}

export function rulesSaveStored(): void {
  refusal = 0;
}

// The rules' working copy, changed or refused, is held unsaved on no screen's leaving: the close, and
// whatever starts the page over, ask first.
reportUnsaved(
  () => {
    const { rules, schedulingDraft } = monthStore.getState();
    if (schedulingDraft === null) refusal = 0;
    if (refusal === 0 && (schedulingDraft === null || !rulesChanged(rules, shownRules(rules, schedulingDraft)))) return [];
    const letGo = () => {
      refusal = 0;
      monthStore.getState().setSchedulingDraft(null);
    };
    return [{ what: RULES_TITLE, refused: refusal !== 0, instance: refusal, letGo }];
  },
  () => T.nav.conditions,
  "page",
);
