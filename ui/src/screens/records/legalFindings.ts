// The labour-law lines of the records tab fold and read as every concerns list does.
export { groupFindings as groupLegalFindings } from "../../stores/findingGroups";
export { findingText as legalFindingText } from "../shift/findings";
