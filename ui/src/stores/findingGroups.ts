import type { Finding } from "../frame/records";

// One line of a concerns list: the first finding of a group of equal ones and how many were folded.
export interface FindingGroup {
  finding: Finding;
  n: number;
}

function keyOf(f: Finding): string {
  const part = (v: number | null | undefined) => (v === null || v === undefined ? "" : String(v));
  return [f.kind, part(f.staffId), part(f.roleId), part(f.patternId), part(f.groupId), part(f.fromMin), part(f.toMin), part(f.otherStaffId)].join("|");
}

export function groupFindings(findings: readonly Finding[]): FindingGroup[] {
  const groups: FindingGroup[] = [];
  const byKey = new Map<string, FindingGroup>();
  let no36: FindingGroup | null = null;
  for (const f of findings) {
    if (f.kind === "legal_no_36") {
      if (no36) no36.n += 1;
      else {
        no36 = { finding: f, n: 1 };
        groups.push(no36);
      }
      continue;
    }
    if (f.date === null || f.date === undefined) {
      groups.push({ finding: f, n: 1 });
      continue;
    }
    const key = keyOf(f);
    const known = byKey.get(key);
    if (known) known.n += 1;
    else {
      const group = { finding: f, n: 1 };
      byKey.set(key, group);
      groups.push(group);
    }
  }
  return groups;
}

// The number of lines a screen shows for these diagnosis and labour-law findings.
export function concernLineCount(concerns: readonly Finding[], legal: readonly Finding[]): number {
  return groupFindings(concerns).length + groupFindings(legal).length;
}
