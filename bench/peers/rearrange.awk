# Peer: the same rearrangement in awk. Run with LC_ALL=C, the input file as
# the argument and the output on standard output.
#   non-numbers in order, then numbers in order, each followed by one space;
#   runs of spaces separate words; two or more spaces after the last word, or
#   a line of spaces only, add one empty word (a number); every CR is dropped;
#   lines end in CR LF.
# Words are printed as they come and numbers kept in an array, since joining
# strings is quadratic in some awks on a very long line.
{
  gsub(/\r/, "")
  line = $0
  k = 0
  n = split(line, f, / +/)
  for (i = 1; i <= n; i++) {
    w = f[i]
    if (w == "") continue
    if (w ~ /^[0-9]+$/) nums[++k] = w
    else printf "%s ", w
  }
  for (i = 1; i <= k; i++) printf "%s ", nums[i]
  if (line != "" && (line ~ /^ +$/ || line ~ /  $/)) printf " "
  printf "\r\n"
}
