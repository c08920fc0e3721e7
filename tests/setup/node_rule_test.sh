#!/usr/bin/env bash
# The Node.js rule kept in scripts/node-path (page_node_ranges, read by node_version_is_accepted)
# must accept exactly the versions that every package in ui/package-lock.json accepts. semver, from
# the page's own packages, judges each version at every edge of every engines.node range of the lock
# and of the rule (and just below it): only there can a range change its answer, so the rule agrees
# everywhere when it agrees there.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
. "$source_dir/scripts/node-path"

# One line a version: the version, whether every locked package accepts it, and one that refuses it.
verdicts="$(node - "$source_dir/ui" "$page_node_ranges" <<'JS'
const [ui, rule] = process.argv.slice(2);
const semver = require(`${ui}/node_modules/semver`);
const lock = require(`${ui}/package-lock.json`);
const ranges = Object.entries(lock.packages)
  .filter(([, entry]) => entry.engines?.node)
  .map(([path, entry]) => ({ path, range: new semver.Range(entry.engines.node) }));
if (ranges.length === 0) throw new Error("the lock file has no engines.node at all");
const edges = new Set(["0.0.0", "999.999.999"]);
for (const range of [new semver.Range(rule), ...ranges.map(({ range }) => range)]) {
  for (const comparator of range.set.flat()) {
    if (comparator.semver === semver.Comparator.ANY) continue;
    const { major, minor, patch } = comparator.semver;
    edges.add(`${major}.${minor}.${patch}`);
    edges.add(`${major}.${minor}.${patch + 1}`);
    if (patch > 0) edges.add(`${major}.${minor}.${patch - 1}`);
    if (minor > 0) edges.add(`${major}.${minor - 1}.999`);
    if (major > 0) edges.add(`${major - 1}.999.999`);
  }
}
for (const version of edges) {
  const refusing = ranges.find(({ range }) => !range.test(version));
  console.log(version, refusing ? `refused ${refusing.path} ${refusing.range.raw}` : "accepted");
}
JS
)"

failures=0
while read -r version verdict refusing; do
  if node_version_is_accepted "$version"; then rule=accepted; else rule=refused; fi
  if [ "$rule" != "$verdict" ]; then
    echo "FAIL Node.js $version: the rule in scripts/node-path ($page_node_ranges) has it $rule, the locked packages have it $verdict${refusing:+ ($refusing refuses it)}"
    failures=$((failures + 1))
  fi
done <<<"$verdicts"
echo "$(wc -l <<<"$verdicts") versions judged, $failures disagreeing"
# A count as the status would wrap to 0 at 256 failures.
exit $((failures > 0))
