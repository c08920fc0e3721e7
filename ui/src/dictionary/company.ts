// The texts of the company screens, one file per screen, kept apart from the single-store dictionary.
import { companyBoard } from "./companyBoard";
import { companyCost } from "./companyCost";
import { companyFrame } from "./companyFrame";
import { companyHelp } from "./companyHelp";
import { companyOutput } from "./companyOutput";
import { companyPlanning } from "./companyPlanning";
import { companyRecords } from "./companyRecords";
import { companyStaff } from "./companyStaff";
import { companyStart } from "./companyStart";
import { companyStoreSettings } from "./companyStoreSettings";

export const CT = {
  frame: companyFrame,
  start: companyStart,
  help: companyHelp,
  planning: companyPlanning,
  staff: companyStaff,
  board: companyBoard,
  records: companyRecords,
  cost: companyCost,
  output: companyOutput,
  storeSettings: companyStoreSettings,
} as const;
