// The replies of the month's commands, as the native side writes them.
export type { AverageDetail, Finding, LegalReport } from "../../frame/records";

export interface CarryPreview {
  fromYear: number;
  fromMonth: number;
  lastCount: number;
  draftCount: number;
}

export interface ShiftBackup {
  id: number;
  year: number;
  month: number;
  createdAt: string;
  note: string;
  rows: number;
}

export interface ReplacementCandidate {
  staffId: number;
  available: boolean;
  canRole: boolean;
  timeOk: boolean;
  now: "none" | "rest" | "working";
  nowPatternId: number | null;
  wish: string | null;
  runIfPlaced: number;
  maxConsecutive: number;
}

export interface RoleStaffing {
  roleId: number;
  need: number;
  have: number;
  staffIds: number[];
}

export interface TimeStaffing {
  startMin: number;
  endMin: number;
  patternId: number | null;
  need: number;
  have: number;
  missing: number;
  roles: RoleStaffing[];
}

export interface DayStaffing {
  day: number;
  date: string;
  timed: boolean;
  need: number;
  assigned: number;
  missing: number;
  rows: TimeStaffing[];
  openingHours: { startMin: number; endMin: number }[] | null;
  profileName: string | null;
}
