{ CALC: a small desk calculator, the example program of TALYPACK }
{TALLYPACK INCLUDE: README.TXT, calc.cfg}
program Calc;

uses Crt, Dos,
     Parser,   { reads the expressions }
     Display;

{$I version.inc}

var
  Line: string;
begin
  ShowTitle(Version);
  repeat
    ReadLn(Line);
    if Line <> '' then ShowResult(Evaluate(Line));
  until Line = '';
end.
