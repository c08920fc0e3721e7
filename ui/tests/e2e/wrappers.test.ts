import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import * as C from "../../src/frame/commands";
import { emptySchedulingRules, emptyStaffInput } from "../../src/frame/records";
import { dateText } from "../../src/frame/time";
import { installNodeBridge, startServer, type Server } from "./harness";

// The page's own command wrappers, run in this process with a bridge that hands each call to the
// real native core exactly as the page's bridge does. The decoder refuses a missing key or a value
// of the wrong shape before any body runs ("invalid args `key` for command `name`: …"), so no such
// refusal means the wrapper sends the keys and shapes the command reads.
describe("every command wrapper of the frame speaks the native side's argument keys", () => {
  let server: Server;
  let folder: string;
  let removeBridge = () => {};
  const year = 2031;
  const month = 3;
  const day = dateText(year, month, 4);

  beforeAll(async () => {
    server = await startServer();
    folder = mkdtempSync(join(tmpdir(), "harvo-wrappers-"));
    removeBridge = installNodeBridge(server);
  });

  afterAll(async () => {
    removeBridge();
    await server?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  // One call of each wrapper that sends arguments, in the order of the frame's table. A command
  // that refuses for what the data says (nothing to carry over, no such copy) still decoded its keys.
  const calls: [string, () => Promise<unknown>][] = [
    ["company_command", () => C.companyCommand("snapshot", year, month)],
    ["save_store", () => C.saveStore({ name: "本店", openWeekdays: 127, openFrom: 600, openTo: 1320, costLocked: false, setupStep: 9, hasPin: false })],
    ["set_setup_step", () => C.setSetupStep(9)],
    ["save_pattern", () => C.savePattern({ id: null, name: "中番", startMin: 660, endMin: 1140, breakMin: 60 })],
    ["pattern_in_use", () => C.patternInUse(1)],
    ["delete_pattern", () => C.deletePattern(999)],
    ["get_needs", () => C.getNeeds("normal")],
    ["save_needs", () => C.saveNeeds("normal", [{ roleId: 1, patternId: 1, count: 2 }])],
    ["get_need_override", () => C.getNeedOverride(day)],
    ["save_need_override", () => C.saveNeedOverride(day, [{ roleId: 1, patternId: 1, count: 1 }])],
    ["list_calendar", () => C.listCalendar(year, month)],
    ["save_calendar_day", () => C.saveCalendarDay(day, "busy", "祭り")],
    ["build_plan_input", () => C.buildPlanInput(year, month)],
    ["save_coverage_group", () => C.saveCoverageGroup({ id: null, name: "レジ番", roleIds: [1], normal: 1, busy: 2, quiet: 0 })],
    ["delete_coverage_group", () => C.deleteCoverageGroup(999)],
    ["list_wishes", () => C.listWishes(year, month)],
    ["save_staff", () => C.saveStaff({ ...emptyStaffInput, name: "花子", roleIds: [1] })],
    ["set_wish", () => C.setWish({ staffId: 1, date: day, kind: "prefer_rest", fromMin: null, toMin: null })],
    ["clear_wish", () => C.clearWish(1, day)],
    ["save_scheduling_rules", () => C.saveSchedulingRules(emptySchedulingRules)],
    ["staffing_detail", () => C.staffingDetail(year, month)],
    ["add_role", () => C.addRole("洗い場")],
    ["rename_role", () => C.renameRole(1, "店長代理")],
    ["set_role_active", () => C.setRoleActive(1, true)],
    ["role_usage", () => C.roleUsage(1)],
    ["delete_role", () => C.deleteRole(999)],
    ["list_staff", () => C.listStaff(true)],
    ["diagnose_before", () => C.diagnoseBefore(year, month)],
    ["list_assignments", () => C.listAssignments(year, month)],
    ["carry_preview", () => C.carryPreview(year, month)],
    ["set_assignment", () => C.setAssignment({ staffId: 1, date: day, kind: "pattern", patternId: 1, fromMin: null, toMin: null })],
    ["diagnose_current", () => C.diagnoseCurrent(year, month)],
    ["list_shift_backups", () => C.listShiftBackups(year, month)],
    ["shift_svg", () => C.shiftSvg(year, month)],
    ["preview_shift", () => C.previewShift(year, month)],
    ["clear_assignment", () => C.clearAssignment(1, day)],
    ["restore_shift_backup", () => C.restoreShiftBackup(999)],
    ["replacement_candidates", () => C.replacementCandidates(year, month, day, 1, [1])],
    ["day_summary", () => C.daySummary(year, month, day)],
    ["export_shift", () => C.exportShift(year, month, "png", join(folder, "shift.png"))],
    ["make_shift", () => C.makeShift(year, month)],
    ["carry_last_month", () => C.carryLastMonth(year, month)],
    ["save_legal_settings", () => C.saveLegalSettings([["night_from_min", "1320"]])],
    ["legal_report", () => C.legalReport(year, month, "plan")],
    ["work_report", () => C.workReport(year, month, "plan")],
    ["update_checked", () => C.updateChecked(null)],
  ];

  it("sends keys every served command decodes", async () => {
    const refused: string[] = [];
    const served: string[] = [];
    for (const [name, run] of calls) {
      let failure = "";
      try {
        await run();
      } catch (e) {
        failure = String(e);
      }
      if (failure === `Command ${name} not found`) continue;
      served.push(name);
      if (failure.startsWith("invalid args")) refused.push(failure);
    }
    expect(refused).toEqual([]);
    // The store commands the frame loads with are all served by now.
    expect(served).toEqual(expect.arrayContaining(["save_store", "list_calendar", "build_plan_input", "list_wishes", "save_staff"]));
  });
});
