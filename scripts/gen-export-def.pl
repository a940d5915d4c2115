#!/usr/bin/env perl
# gen-export-def.pl --nm <nm> --out <file.def> [--underscore] [--headers <dir>]...
#                   [--namespace <name>]... [--exclude <class>]... <static libraries>
#
# Writes the EXPORTS list of a module definition file: every symbol that the static
# libraries define and that belongs to one of the classes declared in the headers of the
# given folders (members, virtual tables, type information, thunks, static data) or to
# one of the given namespaces (free functions). Names stay in the compiler's own
# (Itanium) decoration. Data symbols are marked DATA so that an import library gives
# them no code stub.
# --underscore: the target prefixes C symbols with '_' (i686); the definition file names
# them without it.
use strict;
use warnings;
use Getopt::Long;

my ($nm, $out, $underscore) = ('nm', '', 0);
my (@header_dirs, @namespaces, @excludes);
GetOptions(
  'nm=s'        => \$nm,
  'out=s'       => \$out,
  'underscore'  => \$underscore,
  'headers=s'   => \@header_dirs,
  'namespace=s' => \@namespaces,
  'exclude=s'   => \@excludes,
) or die "gen-export-def: bad arguments\n";
die "gen-export-def: --out is required\n" unless $out;

# Class and struct names with a body in the headers (forward declarations, friend
# declarations and enumerations do not count).
my %owners;
for my $dir (@header_dirs) {
  # A listing, not glob(): a glob pattern splits at the blanks of a folder's path.
  opendir(my $dh, $dir) or die "gen-export-def: $dir: $!\n";
  my @headers = map { "$dir/$_" } sort grep { /\.h\z/ && -f "$dir/$_" } readdir($dh);
  closedir($dh);
  for my $header (@headers) {
    open(my $fh, '<', $header) or die "gen-export-def: $header: $!\n";
    local $/;
    my $text = <$fh>;
    close($fh);
    $text =~ s{//[^\n]*}{}g;
    $text =~ s{/\*.*?\*/}{}gs;
    while ($text =~ /(\benum\s+)?\b(?:class|struct)\s+([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^;{()]*)?\{/g) {
      $owners{$2} = 1 unless defined $1;
    }
  }
}
$owners{$_} = 1 for @namespaces;
delete $owners{$_} for @excludes;

# The first name of a mangled entity: "_ZN12CShellFolder..." gives CShellFolder.
sub owner_of {
  my ($name) = @_;
  my $rest;
  if ($name =~ /^_ZT[VIST](.*)$/) {            # vtable, typeinfo, typeinfo name, VTT
    $rest = $1;
  } elsif ($name =~ /^_ZTh n?\d+_ (.*)$/x) {    # non-virtual thunk
    $rest = $1;
  } elsif ($name =~ /^_ZTv n?\d+_ n?\d+_ (.*)$/x) {  # virtual thunk
    $rest = $1;
  } elsif ($name =~ /^_Z(N.*)$/) {              # nested name: members, namespace functions
    $rest = $1;
  } else {
    return undef;                                 # free functions, local entities, guards
  }
  $rest =~ s/^N[rVKRO]*//;
  return undef unless $rest =~ /^(\d+)/;
  my $length = $1;
  return substr($rest, length($length), $length);
}

my %exports;
for my $library (@ARGV) {
  open(my $fh, '-|', $nm, '--defined-only', $library)
    or die "gen-export-def: cannot run $nm on $library: $!\n";
  while (my $line = <$fh>) {
    next unless $line =~ /^[0-9a-fA-F]+\s+([A-Z])\s+(\S+)\s*$/;
    my ($type, $symbol) = ($1, $2);
    next if $type eq 'U';
    $symbol =~ s/^_// if $underscore;
    (my $plain = $symbol) =~ s/@\d+$//;           # stdcall suffix
    my $owner = owner_of($plain);
    next unless defined $owner && $owners{$owner};
    $exports{$symbol} //= ($type eq 'T' || $type eq 'W') ? '' : ' DATA';
  }
  close($fh) or die "gen-export-def: $nm failed on $library\n";
}

my $text = "EXPORTS\n";
$text .= "    $_$exports{$_}\n" for sort keys %exports;
open(my $fh, '>', $out) or die "gen-export-def: $out: $!\n";
print $fh $text;
close($fh);
