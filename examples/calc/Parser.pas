unit Parser;

interface

uses Tokens;

function Evaluate(const S: string): Real;

implementation

{$I Errors.Inc}

function Evaluate(const S: string): Real;
var
  T: TToken;
begin
  Evaluate := 0;
  (* a real parser would go here *)
  NextToken(S, T);
  if T.Kind = tkNumber then Evaluate := T.Value;
end;

end.
