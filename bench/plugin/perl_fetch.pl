#!/usr/bin/perl
# The Perl DBD::Sybase peer of the array-fetch benchmark: every row of a
# table fetched into five Perl arrays. Prints the CPU time (user + system)
# of that work, its wall time and the process's peak size in the result
# line form of the other peers. Argument: TABLE.
use strict;
use warnings;
use DBI;
use Time::HiRes qw(clock_gettime CLOCK_MONOTONIC);

my $table = shift // 'bench_rows';
my $dbh = DBI->connect("dbi:Sybase:server=$ENV{KIVO_SERVER}", $ENV{KIVO_USER}, $ENV{KIVO_PASSWORD},
                       {RaiseError => 1, PrintError => 0})
  or die "connect: $DBI::errstr";

sub cpu { my ($user, $system) = times; return $user + $system; }
sub peak {
  open(my $status, '<', '/proc/self/status') or return 0;
  while (<$status>) { return $1 if /^VmHWM:\s+(\d+)/; }
  return 0;
}

my (@n, @name, @price, @day, @qty);
my $cpu = cpu();
my $start = clock_gettime(CLOCK_MONOTONIC);
my $sth = $dbh->prepare("select n, name, price, day, qty from $table");
$sth->execute;
while (my $row = $sth->fetchrow_arrayref) {
  push @n, $row->[0];
  push @name, $row->[1];
  push @price, $row->[2];
  push @day, $row->[3];
  push @qty, $row->[4];
}
my $wall = clock_gettime(CLOCK_MONOTONIC) - $start;
$cpu = cpu() - $cpu;
printf "result count=%d cpu=%.4f wall=%.4f peak=%d\n", scalar(@n), $cpu, $wall, peak();
$dbh->disconnect;
