unit Display;

interface

uses
  Crt;

procedure ShowTitle(const V: string);
procedure ShowResult(R: Real);

implementation

procedure ShowTitle(const V: string);
begin
  ClrScr;
  WriteLn('CALC ', V);
end;

procedure ShowResult(R: Real);
begin
  WriteLn('= ', R:0:4);
end;

end.
