// The page's texts: one file per section, each screen bringing its own section with it.
// The order of the sections here is the order of the dictionary.
import { app } from "./app";
import { nav } from "./nav";
import { toolbar } from "./toolbar";
import { table } from "./table";
import { cell } from "./cell";
import { trouble } from "./trouble";
import { confirm } from "./confirm";
import { check } from "./check";
import { popover } from "./popover";
import { shiftBackup } from "./shiftBackup";
import { replace } from "./replace";
import { change } from "./change";
import { banner } from "./banner";
import { legend } from "./legend";
import { staff } from "./staff";
import { staffForm } from "./staffForm";
import { option } from "./option";
import { wishes } from "./wishes";
import { make } from "./make";
import { save } from "./save";
import { concerns } from "./concerns";
import { finding } from "./finding";
import { conditions } from "./conditions";
import { records } from "./records";
import { actual } from "./actual";
import { cost } from "./cost";
import { pin } from "./pin";
import { roleCard } from "./roleCard";
import { manual } from "./manual";
import { update } from "./update";
import { settings } from "./settings";
import { legal } from "./legal";
import { backup } from "./backup";
import { setup } from "./setup";
import { carry } from "./carry";
import { status } from "./status";
import { err } from "./err";
import { settingsInput } from "./settingsInput";
import { format } from "./format";
import { setupExit } from "./setupExit";
import { loadFailed } from "./loadFailed";

export const T = {
  app,
  nav,
  toolbar,
  table,
  cell,
  trouble,
  confirm,
  check,
  popover,
  shiftBackup,
  replace,
  change,
  banner,
  legend,
  staff,
  staffForm,
  option,
  wishes,
  make,
  save,
  concerns,
  finding,
  conditions,
  records,
  actual,
  cost,
  pin,
  roleCard,
  manual,
  update,
  settings,
  legal,
  backup,
  setup,
  carry,
  status,
  err,
  settingsInput,
  format,
  setupExit,
  loadFailed,
} as const;

export type Dictionary = typeof T;
