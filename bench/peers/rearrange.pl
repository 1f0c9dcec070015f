#!/usr/bin/perl
# Peer: the same rearrangement in perl (see rearrange.awk for the rules).
use strict;
use warnings;
binmode STDIN;
binmode STDOUT;
my $file = shift @ARGV;
open(my $in, '<:raw', $file) or die "$file: $!";
while (my $line = <$in>) {
  chomp $line;
  $line =~ tr/\r//d;
  my ($out, $nums) = ('', '');
  for my $w (split / +/, $line) {
    next if $w eq '';
    if ($w =~ /^[0-9]+$/) { $nums .= "$w "; } else { $out .= "$w "; }
  }
  $nums .= ' ' if $line ne '' && ($line =~ /^ +$/ || $line =~ /  $/);
  print $out, $nums, "\r\n";
}
