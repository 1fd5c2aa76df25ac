# Reads what `make bench` printed and fails, naming each figure, when a ratio is over its goal.
# A figure without a goal (goal=- or goal=inf) is information and never fails.
#
#   awk -f scripts/bench-goals.awk RESULTS
{
  ratio = ""; goal = ""
  for (i = 2; i <= NF; ++i) {
    if ($i ~ /^ratio=[0-9.]+$/) ratio = substr($i, 7)
    if ($i ~ /^goal=[0-9.]+$/) goal = substr($i, 6)
  }
  if (ratio != "" && goal != "" && ratio + 0 > goal + 0) missed[++count] = $1 " " ratio " > " goal
}
END {
  if (count == 0) exit 0
  print "missed " count " goal" (count == 1 ? "" : "s") ":" > "/dev/stderr"
  for (i = 1; i <= count; ++i) print "  " missed[i] > "/dev/stderr"
  exit 1
}
